#pragma once

#include "contracts/SessionPresenters.h"

// Audio access as the coordinator and the launch ask for it: the sound server
// answers and its default output has a monitor.
class SoundServerAccessCheck : public AudioAccessCheck
{
public:
    bool hasAudioAccess() override;
};
