#pragma once

#include "text/CaptionLine.h"

#include <QDateTime>
#include <QList>
#include <QString>

// The two bilingual transcripts of a session's lines.
namespace TranscriptRendering {

// "mm:ss" of the start rounded to whole seconds; minutes are not capped.
QString timeStamp(double startedAt);
// Header with the local start date when valid, then one entry per line.
QString markdown(const QList<CaptionLine>& lines, const QDateTime& sessionStartedAt);
QString plainText(const QList<CaptionLine>& lines);

} // namespace TranscriptRendering
