#include "audio/SoundServerProbe.h"

namespace SoundServerProbe {

SoundServerStatus check(std::chrono::milliseconds)
{
    return {};
}

QCoro::Task<SoundServerStatus> checkAsync(std::chrono::milliseconds timeout)
{
    co_return check(timeout);
}

} // namespace SoundServerProbe
