#include "text/EngineText.h"

#include "text/Graphemes.h"

namespace EngineText {

QString recognized(QStringView text)
{
    QString result;
    result.reserve(text.size());
    bool spaceBefore = false;
    bool cjkBefore = false;
    const QStringList characters = Graphemes::characters(text);
    for (const QString& character : characters) {
        if (Graphemes::isWhiteSpace(character)) {
            spaceBefore = true;
            continue;
        }
        const bool cjk = Graphemes::isCjk(character);
        if (spaceBefore && !result.isEmpty() && !(cjkBefore && cjk))
            result += QLatin1Char(' ');
        spaceBefore = false;
        cjkBefore = cjk;
        result += character;
    }
    return result;
}

QString translated(QStringView text)
{
    QString spaced = text.toString();
    spaced.replace(QChar(0x2581), QLatin1Char(' '));
    return recognized(spaced);
}

} // namespace EngineText
