#pragma once

#include <QList>
#include <QString>

// An application that plays sound, as the sound server names it.
struct PlaybackApplication
{
    // Its application.name, or its binary when it gives none.
    QString name;
    // A freedesktop icon name; empty when it gives none.
    QString iconName;
    // Chosen earlier and not playing now.
    bool waiting = false;

    bool operator==(const PlaybackApplication&) const = default;

    // What a picker offers besides the whole system sound: the applications
    // playing, and the chosen one, waiting, when it is not among them.
    static QList<PlaybackApplication> offered(const QList<PlaybackApplication>& playing,
                                              const QString& chosen);
};
