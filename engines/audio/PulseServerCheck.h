#pragma once

#include "core/SessionPresenters.h"

#include <QCoroTask>

// Asks the PulseAudio (or PipeWire pulse) server whether it answers and its
// default output has a monitor.
class PulseServerCheck : public SoundServerCheck
{
public:
    // Asks the sound server without blocking.
    QCoro::Task<bool> isSoundServerReachable() override;
    // Asks again without blocking and logs what it found; true when the
    // server is usable. Never throws.
    static QCoro::Task<bool> recheck();
};
