#pragma once

#include <QByteArray>
#include <QString>

// Plain text into and out of Apertium's stream format, whose markup
// characters must be escaped with a backslash to pass as text.
namespace ApertiumStreamFormat {

// One sentence ready for a NUL-flushing pipeline: escaped, on one line,
// ended by "\n" (without it the final full stop is lost) and a NUL.
QByteArray encodeSentence(const QString& text);
// The pipeline's answer up to (not including) its NUL, as plain text.
QString decodeAnswer(const QByteArray& answer);

} // namespace ApertiumStreamFormat
