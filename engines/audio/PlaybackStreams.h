#pragma once

#include "core/PlaybackApplication.h"

#include <QList>
#include <QString>

#include <pulse/introspect.h>

#include <chrono>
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
    // Throws PlatformError when the server does not answer before the timeout.
    static std::vector<Stream> list(std::chrono::milliseconds timeout);
    // Each application with a stream, once, in the order the server lists
    // them; none when the server cannot be reached.
    static QList<PlaybackApplication> applications(std::chrono::milliseconds timeout);
};
