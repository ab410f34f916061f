#include "ui/TextFit.h"

#include <QTextBoundaryFinder>
#include <QTextLayout>

#include <cmath>
#include <optional>
#include <vector>

namespace {

const QString ellipsis = QStringLiteral("…");

// Text items draw with design metrics and wrap at words, or anywhere when a
// word is wider than the line; measured a pixel narrower to stay on the safe
// side of rounding.
int wrappedLines(const QString& text, const QFont& font, qreal width)
{
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    option.setUseDesignMetrics(true);
    layout.setTextOption(option);
    int lines = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(std::max<qreal>(1, width - 1));
        ++lines;
    }
    layout.endLayout();
    return lines;
}

// Where an ending may start: before each word, and before each character
// for text without spaces between words.
std::vector<qsizetype> startsOf(const QString& text, QTextBoundaryFinder::BoundaryType type)
{
    std::vector<qsizetype> starts;
    QTextBoundaryFinder finder(type, text);
    for (qsizetype at = finder.toNextBoundary(); at > 0 && at < text.size();
         at = finder.toNextBoundary())
        if (!text.at(at).isSpace())
            starts.push_back(at);
    return starts;
}

// The longest ending from one of starts that fits, or none.
std::optional<QString> longestFitting(const QString& text, const std::vector<qsizetype>& starts,
                                      const QFont& font, qreal width, int maxLines)
{
    // Endings get shorter as the start moves right: find the first that fits.
    std::optional<QString> best;
    qsizetype low = 0, high = qsizetype(starts.size()) - 1;
    while (low <= high) {
        const qsizetype middle = (low + high) / 2;
        const QString ending = ellipsis + text.mid(starts[middle]);
        if (wrappedLines(ending, font, width) <= maxLines) {
            best = ending;
            high = middle - 1;
        } else {
            low = middle + 1;
        }
    }
    return best;
}

} // namespace

int TextFit::lineHeight(const QFont& font)
{
    QTextLayout layout(QStringLiteral("Hg"), font);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setLineWidth(1000);
    layout.endLayout();
    return int(std::ceil(line.height()));
}

int TextFit::lineCount(const QString& text, const QFont& font, qreal width)
{
    return wrappedLines(text, font, width);
}

QString TextFit::elideStart(const QString& text, const QFont& font, qreal width, int maxLines)
{
    if (maxLines < 1 || wrappedLines(text, font, width) <= maxLines)
        return text;
    if (auto ending =
            longestFitting(text, startsOf(text, QTextBoundaryFinder::Word), font, width, maxLines))
        return *ending;
    // One word longer than the lines: cut inside it.
    if (auto ending = longestFitting(text, startsOf(text, QTextBoundaryFinder::Grapheme), font,
                                     width, maxLines))
        return *ending;
    return ellipsis;
}

int TextFit::fittingPixelSize(const QString& text, const QFont& font, qreal width, qreal height,
                              int minimum)
{
    QFont sized = font;
    for (int size = font.pixelSize(); size > minimum; --size) {
        sized.setPixelSize(size);
        if (wrappedLines(text, sized, width) * lineHeight(sized) <= height)
            return size;
    }
    return minimum;
}
