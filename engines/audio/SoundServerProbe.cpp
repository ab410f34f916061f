#include "engines/audio/SoundServerProbe.h"

#include "core/Worker.h"
#include "engines/audio/AudioCaptureError.h"
#include "engines/audio/PulseConnection.h"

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
    Worker probing(QStringLiteral("sound-probe"));
    auto probe = [timeout] { return check(timeout); };
    co_return co_await probing.run(std::move(probe));
}

} // namespace SoundServerProbe
