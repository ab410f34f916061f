#pragma once

#include <QString>
#include <QUuid>

// A finished sentence of the transcript; times are session seconds.
struct Sentence
{
    QUuid id;
    QString text; // trimmed, never blank
    double startedAt = 0;
    double endedAt = 0;

    static Sentence make(QString text, double startedAt, double endedAt);

    bool operator==(const Sentence&) const = default;
};
