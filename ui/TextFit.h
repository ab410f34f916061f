#pragma once

#include <QFont>
#include <QObject>
#include <QString>

// Measures text the way the panel's Text items wrap it, so that views can
// give a text a number of whole lines and cut it to them.
class TextFit : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    // The height of one line of text in the font, in whole pixels.
    Q_INVOKABLE static int lineHeight(const QFont& font);
    // How many lines the text wraps to in width.
    Q_INVOKABLE static int lineCount(const QString& text, const QFont& font, qreal width);
    // The text when it wraps to at most maxLines in width; otherwise its
    // longest ending that does, from a word's start, behind "…". Below one
    // line the text is left whole.
    Q_INVOKABLE static QString elideStart(const QString& text, const QFont& font, qreal width,
                                          int maxLines);
    // The largest pixel size, from the font's own down to minimum, at which
    // the wrapped text fits in width and height.
    Q_INVOKABLE static int fittingPixelSize(const QString& text, const QFont& font, qreal width,
                                            qreal height, int minimum);
};
