#pragma once

#include "core/PanelControl.h"

// A caption panel that only remembers whether it is shown and counts what the
// shell asked of it.
struct TestPanelControl : PanelControl
{
    bool visible = false;
    int shown = 0;
    int applied = 0;
    bool isPanelVisible() const override { return visible; }
    void showPanel() override
    {
        visible = true;
        ++shown;
    }
    void hidePanel() override { visible = false; }
    void applyPanelSettings() override { ++applied; }
};
