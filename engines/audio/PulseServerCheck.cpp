#include "engines/audio/PulseServerCheck.h"

#include "core/Log.h"
#include "engines/audio/SoundServerProbe.h"

QCoro::Task<bool> PulseServerCheck::isSoundServerReachable()
{
    co_return (co_await SoundServerProbe::checkAsync()).isUsable();
}

QCoro::Task<bool> PulseServerCheck::recheck()
{
    const SoundServerStatus before = co_await SoundServerProbe::checkAsync();
    Log::info(Log::ui(), "请求系统音频访问：preflight=%s", before.isUsable());
    // There is no prompt to show: asking again is the request.
    const SoundServerStatus now = co_await SoundServerProbe::checkAsync();
    Log::info(Log::ui(), "系统音频访问请求 返回 %s", now.isUsable());
    if (now.isUsable()) {
        Log::info(Log::ui(), "声音服务可用，输出设备数量 %ld", qint64(now.outputCount));
        co_return true;
    }
    Log::error(Log::ui(), "声音服务被拒或不可用: %s", now.errorText);
    co_return false;
}
