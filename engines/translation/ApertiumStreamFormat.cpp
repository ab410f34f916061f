#include "engines/translation/ApertiumStreamFormat.h"

namespace ApertiumStreamFormat {

static bool isMarkup(char c)
{
    switch (c) {
    case '^':
    case '$':
    case '@':
    case '/':
    case '<':
    case '>':
    case '[':
    case ']':
    case '{':
    case '}':
    case '\\':
        return true;
    default:
        return false;
    }
}

QByteArray encodeSentence(const QString& text)
{
    const QByteArray utf8 = text.simplified().toUtf8();
    QByteArray encoded;
    encoded.reserve(utf8.size() + 8);
    for (char c : utf8) {
        if (c == '\0')
            continue; // a NUL would end the answer early and put later ones out of step
        if (isMarkup(c))
            encoded += '\\';
        encoded += c;
    }
    encoded += '\n';
    encoded += '\0';
    return encoded;
}

QString decodeAnswer(const QByteArray& answer)
{
    QByteArray plain;
    plain.reserve(answer.size());
    for (qsizetype i = 0; i < answer.size(); ++i) {
        if (answer[i] == '\\' && i + 1 < answer.size())
            ++i;
        plain += answer[i];
    }
    return QString::fromUtf8(plain).trimmed();
}

} // namespace ApertiumStreamFormat
