#pragma once

#include <QQuickWindow>
#include <QSignalSpy>

// Asks the window for a frame and returns once it has been drawn: what changed
// before the call is laid out and painted in it.
[[nodiscard]] inline bool nextFrame(QQuickWindow* window)
{
    QSignalSpy swapped(window, &QQuickWindow::frameSwapped);
    window->update();
    return swapped.wait(10000);
}
