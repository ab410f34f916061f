#include "text/QuestionDetector.h"

#include "text/Graphemes.h"

#include <QSet>
#include <QStringList>

#include <string_view>

namespace QuestionDetector {

namespace {

using List = std::initializer_list<std::u16string_view>;

bool isOneOf(QStringView character, List list)
{
    for (std::u16string_view item : list) {
        if (character == QStringView(item))
            return true;
    }
    return false;
}

const QSet<QString>& openers()
{
    static const QSet<QString> words = [] {
        QSet<QString> set;
        for (std::u16string_view word :
             {u"what",   u"why",      u"how",     u"when",  u"where",   u"which",   u"who",
              u"whom",   u"whose",    u"can",     u"could", u"would",   u"will",    u"do",
              u"does",   u"did",      u"are",     u"is",    u"was",     u"were",    u"have",
              u"has",    u"had",      u"should",  u"shall", u"may",     u"might",   u"tell",
              u"walk",   u"describe", u"explain", u"share", u"suppose", u"imagine", u"什么",
              u"为什么", u"怎么",     u"怎样",    u"如何",  u"能否",    u"可否",    u"请问",
              u"说说",   u"聊聊"})
            set.insert(QStringView(word).toString());
        return set;
    }();
    return words;
}

constexpr List promptPrefixes{u"说说", u"聊聊", u"请问", u"谈谈", u"讲讲"};
constexpr List standAloneVerbs{u"describe", u"explain", u"share", u"suppose", u"imagine"};
constexpr List verbsWithObject{u"tell", u"walk", u"give", u"show"};
constexpr List objects{u"me", u"us"};
constexpr List questionEndings{u"?", u"？"};
constexpr List particles{u"吗", u"呢", u"吧"};
constexpr List statementEndings{u".", u"!", u"。", u"！", u"…", u";", u"；"};
constexpr List closers{u"\"", u"'", u"\u201D", u"\u2019", u")", u"）", u"》", u"」"};
constexpr List wordEdges{u"(", u"（", u"\"", u"'", u"\u201C", u"\u2018", u",", u"，", u"、"};

// Characters are compared whole, so a closer carrying a combining mark stays.
QString stripTrailingBrackets(const QString& text)
{
    const QList<qsizetype> bounds = Graphemes::boundaries(text);
    qsizetype end = bounds.size() - 1;
    while (
        end > 0 &&
        isOneOf(QStringView(text).sliced(bounds[end - 1], bounds[end] - bounds[end - 1]), closers))
        --end;
    return text.first(bounds[end]);
}

QString trimWordEdges(const QString& word)
{
    const QList<qsizetype> bounds = Graphemes::boundaries(word);
    const auto character = [&](qsizetype i) {
        return QStringView(word).sliced(bounds[i], bounds[i + 1] - bounds[i]);
    };
    qsizetype first = 0;
    qsizetype last = bounds.size() - 1;
    while (first < last && isOneOf(character(first), wordEdges))
        ++first;
    while (last > first && isOneOf(character(last - 1), wordEdges))
        --last;
    return word.sliced(bounds[first], bounds[last] - bounds[first]);
}

QStringList words(const QString& text)
{
    QStringList pieces;
    for (const QString& piece : text.split(u' ', Qt::SkipEmptyParts))
        pieces << piece.split(u'\n', Qt::SkipEmptyParts);
    return pieces;
}

bool isImperativePrompt(const QString& text)
{
    const QString lower = Graphemes::lowercased(text);
    for (std::u16string_view prefix : promptPrefixes) {
        if (lower.startsWith(QStringView(prefix)))
            return true;
    }
    QStringList kept = words(lower).mid(0, 2);
    for (QString& word : kept)
        word = trimWordEdges(word);
    if (kept.isEmpty())
        return false;
    if (isOneOf(kept[0], standAloneVerbs))
        return true;
    return kept.size() == 2 && isOneOf(kept[0], verbsWithObject) && isOneOf(kept[1], objects);
}

QString firstWord(const QString& text)
{
    const QStringList all = words(text);
    const QString word = Graphemes::lowercased(trimWordEdges(all.value(0)));
    if (word.isEmpty())
        return {};
    const QList<qsizetype> bounds = Graphemes::boundaries(word);
    if (!Graphemes::isCjk(QStringView(word).first(bounds[1])))
        return word;
    // Chinese has no spaces: try the longest opener the word begins with.
    for (qsizetype n = std::min<qsizetype>(bounds.size() - 1, 3); n >= 1; --n) {
        const QString prefix = word.first(bounds[n]);
        if (openers().contains(prefix))
            return prefix;
    }
    return word.first(bounds[std::min<qsizetype>(bounds.size() - 1, 2)]);
}

} // namespace

bool isQuestion(const QString& text)
{
    const QString judged = stripTrailingBrackets(Graphemes::trimmed(text));
    if (judged.isEmpty())
        return false;
    const QList<qsizetype> bounds = Graphemes::boundaries(judged);
    const QStringView last = QStringView(judged).sliced(bounds[bounds.size() - 2]);
    if (isOneOf(last, questionEndings))
        return true;
    if (isOneOf(last, particles) || isImperativePrompt(judged))
        return true;
    if (isOneOf(last, statementEndings))
        return false;
    return openers().contains(firstWord(judged));
}

} // namespace QuestionDetector
