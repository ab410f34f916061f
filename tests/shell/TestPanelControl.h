#pragma once

#include "core/PanelControl.h"

// A caption panel that only remembers whether it is shown and counts how often
// the shell showed it.
struct TestPanelControl : PanelControl
{
    bool visible = false;
    int shown = 0;
    bool isPanelVisible() const override { return visible; }
    void showPanel() override
    {
        visible = true;
        ++shown;
    }
    void hidePanel() override { visible = false; }
};
