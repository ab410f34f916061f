#pragma once

#include "engines/audio/SoundServerStatus.h"

#include <QCoroTask>

#include <chrono>

// Checks the sound server the way the capture will use it: without a
// reachable server nothing can be recorded.
namespace SoundServerProbe {

inline constexpr std::chrono::milliseconds defaultTimeout{2000};

// Blocks for at most about timeout.
SoundServerStatus check(std::chrono::milliseconds timeout = defaultTimeout);
// Runs check() on a thread of its own; resumes on the caller's thread, which
// needs an event loop.
QCoro::Task<SoundServerStatus> checkAsync(std::chrono::milliseconds timeout = defaultTimeout);

} // namespace SoundServerProbe
