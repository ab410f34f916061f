#pragma once

#include "core/PlaybackApplication.h"

#include <QList>
#include <QString>

#include <pulse/introspect.h>

#include <cstdint>
#include <vector>

// The sound server's playback streams (sink inputs) and the applications
// that play through them.
class PlaybackStreams
{
public:
    struct Stream
    {
        std::uint32_t index = PA_INVALID_INDEX;
        std::uint32_t sink = PA_INVALID_INDEX;
        bool corked = false;
        // application.name, or the binary when it gives none.
        QString application;
        QString binary;
        QString iconName;

        // Whether application names this stream's application, by its name
        // or its binary.
        bool belongsTo(const QString& application) const;
    };

    static Stream describe(const pa_sink_input_info& info);
    // Each application with a stream, once, in the order of streams.
    static QList<PlaybackApplication> applications(const std::vector<Stream>& streams);
};
