#pragma once

#include "core/SessionPresenters.h"

#include <QCoroTask>

// The one access Tolkara needs: the sound server answers and its default
// output has a monitor.
class SoundServerAccessCheck : public AudioAccessCheck
{
public:
    // Asks the sound server now; blocks for at most about two seconds.
    bool hasAudioAccess() override;
    // Asks again without blocking and logs what it found; true when the
    // server is usable. Never throws.
    static QCoro::Task<bool> recheck();
};
