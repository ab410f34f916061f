#include "engines/audio/PlaybackStreams.h"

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

QList<PlaybackApplication> PlaybackStreams::applications(const std::vector<Stream>& streams)
{
    QList<PlaybackApplication> applications;
    for (const Stream& stream : streams) {
        const bool known =
            std::any_of(applications.begin(), applications.end(),
                        [&stream](const auto& known) { return known.name == stream.application; });
        if (!stream.application.isEmpty() && !known)
            applications.append({stream.application, stream.iconName});
    }
    return applications;
}
