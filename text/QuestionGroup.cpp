#include "text/QuestionGroup.h"

#include <QStringList>
#include <QVariantList>

namespace QuestionGroup {

QString sourceText(const QList<CaptionLine>& lines)
{
    QStringList sources;
    for (const CaptionLine& line : lines)
        sources << line.source;
    return sources.join(u' ');
}

QString translationText(const QList<CaptionLine>& lines)
{
    QStringList translations;
    for (const CaptionLine& line : lines) {
        if (line.translation)
            translations << *line.translation;
    }
    return translations.join(u' ');
}

QVariantMap toVariantMap(const QList<CaptionLine>& lines)
{
    QVariantList lineMaps;
    for (const CaptionLine& line : lines)
        lineMaps << line.toVariantMap();
    return {
        {QStringLiteral("sourceText"), sourceText(lines)},
        {QStringLiteral("translationText"), translationText(lines)},
        {QStringLiteral("lines"), lineMaps},
    };
}

} // namespace QuestionGroup
