#pragma once

#include "core/SessionPresenters.h"
#include "tests/support/TestPanel.h"

// Count what the coordinator shows; the sound server is reachable as the
// test decides.

struct TestOnboarding : OnboardingPresenter
{
    int shown = 0;
    void show() override { ++shown; }
};

struct TestSoundServer : SoundServerCheck
{
    bool reachable = true;
    QCoro::Task<bool> isSoundServerReachable() override { co_return reachable; }
};
