#include "engines/speech/VoskResultParser.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace {

std::optional<SpeechResult> parse(const QByteArray& json, const char* key, bool isFinal)
{
    const QString text =
        QJsonDocument::fromJson(json).object().value(QLatin1String(key)).toString();
    if (text.isEmpty())
        return std::nullopt;
    return SpeechResult{text, isFinal};
}

} // namespace

std::optional<SpeechResult> VoskResultParser::partial(const QByteArray& json)
{
    return parse(json, "partial", false);
}

std::optional<SpeechResult> VoskResultParser::final(const QByteArray& json)
{
    return parse(json, "text", true);
}
