#pragma once

#include "session/TaskHandle.h"

#include <chrono>
#include <functional>

// Wakes every interval on the main thread so that the session can flush a
// sentence the speaker left without a terminator.
namespace SilenceTicker {

inline constexpr std::chrono::milliseconds defaultInterval{100};

// Calls tick after every interval until tick returns false or the task is
// cancelled; a cancelled ticker ends without another tick.
TaskHandle start(std::function<bool()> tick, std::chrono::milliseconds interval = defaultInterval);

} // namespace SilenceTicker
