#include "core/PlaybackApplication.h"

#include <algorithm>

QList<PlaybackApplication> PlaybackApplication::offered(const QList<PlaybackApplication>& playing,
                                                        const QString& chosen)
{
    QList<PlaybackApplication> offered = playing;
    const bool listed = std::any_of(playing.begin(), playing.end(),
                                    [&chosen](const auto& app) { return app.name == chosen; });
    if (!chosen.isEmpty() && !listed)
        offered.append({chosen, {}, true});
    return offered;
}
