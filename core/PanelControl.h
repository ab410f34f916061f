#pragma once

// What the tray menu and the hot key do with the caption panel; the
// composition root adapts the panel's controller to it. Setting changes reach
// the panel through the settings' own change signals.
class PanelControl
{
public:
    virtual ~PanelControl() = default;
    // False until the panel window has been shown once.
    virtual bool isPanelVisible() const = 0;
    virtual void showPanel() = 0;
    virtual void hidePanel() = 0;

    void togglePanel() { isPanelVisible() ? hidePanel() : showPanel(); }
};
