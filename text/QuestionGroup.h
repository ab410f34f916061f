#pragma once

#include "text/CaptionLine.h"

#include <QList>
#include <QString>
#include <QVariantMap>

// The texts a question round is shown with.
namespace QuestionGroup {

// Every line's source, joined with one space.
QString sourceText(const QList<CaptionLine>& lines);
// The translations of the lines that have one, joined with one space.
QString translationText(const QList<CaptionLine>& lines);
// Keys "sourceText", "translationText" and "lines" (line maps).
QVariantMap toVariantMap(const QList<CaptionLine>& lines);

} // namespace QuestionGroup
