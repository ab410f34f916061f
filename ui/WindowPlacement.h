#pragma once

// What the window system lets the panel do with its own window.
namespace WindowPlacement {

// False on Wayland, where only the compositor moves windows.
bool clientsMayPlaceWindows();

} // namespace WindowPlacement
