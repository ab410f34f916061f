#pragma once

#include <QString>

// One recognition result, or the end of a broken result stream.
struct TranscriptEvent
{
    enum class Kind
    {
        Volatile,
        Finalized,
        Failed
    };

    Kind kind = Kind::Volatile;
    // The recognized text, or for Failed the description of the error.
    QString text;

    static TranscriptEvent makeVolatile(QString text) { return {Kind::Volatile, std::move(text)}; }
    static TranscriptEvent makeFinalized(QString text)
    {
        return {Kind::Finalized, std::move(text)};
    }
    static TranscriptEvent makeFailed(QString message)
    {
        return {Kind::Failed, std::move(message)};
    }

    bool operator==(const TranscriptEvent&) const = default;
};
