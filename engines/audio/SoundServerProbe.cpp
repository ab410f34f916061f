#include "engines/audio/SoundServerProbe.h"

#include "engines/audio/AudioCaptureError.h"
#include "engines/audio/BackgroundCall.h"
#include "engines/audio/PulseConnection.h"

#include <thread>

namespace SoundServerProbe {

SoundServerStatus check(std::chrono::milliseconds timeout)
{
    SoundServerStatus status;
    try {
        PulseConnection connection("Tolkara", timeout);
        PulseConnection::Lock lock(connection);
        status.defaultOutput = connection.defaultSinkName();
        status.outputCount = connection.sinkCount();
        if (!status.defaultOutput.isEmpty())
            status.defaultMonitor =
                connection.sinkMonitor(status.defaultOutput).value_or(QString());
        status.reachable = true;
    } catch (const PlatformError& error) {
        status.errorText = error.description();
        return status;
    }
    if (!status.isUsable())
        status.errorText = AudioCaptureError::noOutputDevice().description();
    return status;
}

QCoro::Task<SoundServerStatus> checkAsync(std::chrono::milliseconds timeout)
{
    co_return co_await callInBackground(
        [](std::function<void()> job) { std::thread(std::move(job)).detach(); },
        [timeout] { return check(timeout); });
}

} // namespace SoundServerProbe
