#pragma once

// What the tray menu, the hot key and the settings window do with the caption
// panel; the composition root adapts the panel's controller to it.
class PanelControl
{
public:
    virtual ~PanelControl() = default;
    // False until the panel window has been shown once.
    virtual bool isPanelVisible() const = 0;
    virtual void showPanel() = 0;
    virtual void hidePanel() = 0;
    // Pushes the window settings into the panel; nothing before its first show.
    virtual void applyPanelSettings() = 0;

    void togglePanel() { isPanelVisible() ? hidePanel() : showPanel(); }
};
