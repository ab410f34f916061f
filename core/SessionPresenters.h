#pragma once

// What the session coordinator shows, without knowing the windows.
class PanelPresenter
{
public:
    virtual ~PanelPresenter() = default;
    virtual void show() = 0;
};

class OnboardingPresenter
{
public:
    virtual ~OnboardingPresenter() = default;
    virtual void show() = 0;
};

// The one access a session needs: can the sound server be reached, with a
// default output that has a monitor.
class AudioAccessCheck
{
public:
    virtual ~AudioAccessCheck() = default;
    virtual bool hasAudioAccess() = 0;
};
