#include "text/QuestionDetector.h"

#include "text/Graphemes.h"

#include <QSet>
#include <QStringList>
#include <QStringView>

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

QStringView trimWordEdges(QStringView word)
{
    const QList<qsizetype> bounds = Graphemes::boundaries(word);
    const auto character = [&](qsizetype i) {
        return word.sliced(bounds[i], bounds[i + 1] - bounds[i]);
    };
    qsizetype first = 0;
    qsizetype last = bounds.size() - 1;
    while (first < last && isOneOf(character(first), wordEdges))
        ++first;
    while (last > first && isOneOf(character(last - 1), wordEdges))
        --last;
    return word.sliced(bounds[first], bounds[last] - bounds[first]);
}

// The first `count` pieces between spaces and line feeds; only the opening
// of a sentence matters, so the rest is never split.
QList<QStringView> firstWords(QStringView text, int count)
{
    QList<QStringView> words;
    qsizetype start = 0;
    for (qsizetype i = 0; i <= text.size() && words.size() < count; ++i) {
        if (i < text.size() && text[i] != u' ' && text[i] != u'\n')
            continue;
        if (i > start)
            words << text.sliced(start, i - start);
        start = i + 1;
    }
    return words;
}

bool isImperativePrompt(QStringView text)
{
    // Lower-casing never turns anything into these Chinese prefixes, so the
    // text can be tested as it is.
    for (std::u16string_view prefix : promptPrefixes) {
        if (text.startsWith(QStringView(prefix)))
            return true;
    }
    QStringList kept;
    for (QStringView word : firstWords(text, 2))
        kept << trimWordEdges(Graphemes::lowercased(word)).toString();
    if (kept.isEmpty())
        return false;
    if (isOneOf(kept[0], standAloneVerbs))
        return true;
    return kept.size() == 2 && isOneOf(kept[0], verbsWithObject) && isOneOf(kept[1], objects);
}

QString firstWord(QStringView text)
{
    const QList<QStringView> words = firstWords(text, 1);
    const QString word =
        words.isEmpty() ? QString() : Graphemes::lowercased(trimWordEdges(words.first()));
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
    const QString trimmed = Graphemes::trimmed(text);
    const QList<qsizetype> bounds = Graphemes::boundaries(trimmed);
    const auto character = [&](qsizetype i) {
        return QStringView(trimmed).sliced(bounds[i], bounds[i + 1] - bounds[i]);
    };
    // Strip the closing characters, compared as whole characters so that a
    // closer carrying a combining mark stays.
    qsizetype end = bounds.size() - 1;
    while (end > 0 && isOneOf(character(end - 1), closers))
        --end;
    if (end == 0)
        return false;
    const QStringView judged = QStringView(trimmed).first(bounds[end]);
    const QStringView last = character(end - 1);
    if (isOneOf(last, questionEndings))
        return true;
    if (isOneOf(last, particles) || isImperativePrompt(judged))
        return true;
    if (isOneOf(last, statementEndings))
        return false;
    return openers().contains(firstWord(judged));
}

} // namespace QuestionDetector
