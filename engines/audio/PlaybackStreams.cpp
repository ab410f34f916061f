#include "engines/audio/PlaybackStreams.h"

#include "core/Log.h"
#include "core/TolkaraError.h"
#include "engines/audio/PulseConnection.h"

#include <pulse/proplist.h>

#include <algorithm>

namespace {

QString property(const pa_proplist* properties, const char* key)
{
    const char* value = properties ? pa_proplist_gets(properties, key) : nullptr;
    return value ? QString::fromUtf8(value) : QString();
}

} // namespace

bool PlaybackStreams::Stream::belongsTo(const QString& name) const
{
    return !name.isEmpty() && (application == name || binary == name);
}

PlaybackStreams::Stream PlaybackStreams::describe(const pa_sink_input_info& info)
{
    Stream stream;
    stream.index = info.index;
    stream.sink = info.sink;
    stream.corked = info.corked != 0;
    stream.binary = property(info.proplist, PA_PROP_APPLICATION_PROCESS_BINARY);
    stream.application = property(info.proplist, PA_PROP_APPLICATION_NAME);
    if (stream.application.isEmpty())
        stream.application = stream.binary;
    stream.iconName = property(info.proplist, PA_PROP_APPLICATION_ICON_NAME);
    return stream;
}

std::vector<PlaybackStreams::Stream> PlaybackStreams::list(std::chrono::milliseconds timeout)
{
    PulseConnection connection("Tolkara", timeout);
    PulseConnection::Lock lock(connection);
    std::vector<Stream> streams;
    connection.complete(pa_context_get_sink_input_info_list(
        connection.context(),
        [](pa_context*, const pa_sink_input_info* info, int eol, void* streams) {
            if (eol == 0 && info)
                static_cast<std::vector<Stream>*>(streams)->push_back(describe(*info));
        },
        &streams));
    return streams;
}

QList<PlaybackApplication> PlaybackStreams::applications(std::chrono::milliseconds timeout)
{
    QList<PlaybackApplication> applications;
    try {
        for (const Stream& stream : list(timeout)) {
            const bool known =
                std::any_of(applications.begin(), applications.end(), [&stream](const auto& known) {
                    return known.name == stream.application;
                });
            if (!stream.application.isEmpty() && !known)
                applications.append({stream.application, stream.iconName});
        }
    } catch (const PlatformError& error) {
        Log::debug(Log::audio(), "列不出正在播放的程序: %s", error.description());
    }
    return applications;
}
