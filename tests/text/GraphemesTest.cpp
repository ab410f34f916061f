#include "text/Graphemes.h"

#include <QRandomGenerator>
#include <QTest>

#include <unicode/ubrk.h>

using namespace Qt::StringLiterals;

class GraphemesTest : public QObject
{
    Q_OBJECT

    static QList<qsizetype> icuBoundaries(const QString& text)
    {
        UErrorCode status = U_ZERO_ERROR;
        UBreakIterator* it =
            ubrk_open(UBRK_CHARACTER, "", reinterpret_cast<const UChar*>(text.utf16()),
                      int32_t(text.size()), &status);
        QList<qsizetype> result;
        for (int32_t p = ubrk_first(it); p != UBRK_DONE; p = ubrk_next(it))
            result.append(p);
        ubrk_close(it);
        return result;
    }

private slots:
    void countsUserPerceivedCharacters_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("characters");

        QTest::newRow("empty") << QString() << QStringList{};
        QTest::newRow("ASCII") << u"ab c"_s << QStringList{u"a"_s, u"b"_s, u" "_s, u"c"_s};
        QTest::newRow("combining mark") << u"e\u0301x"_s << QStringList{u"e\u0301"_s, u"x"_s};
        QTest::newRow("ends with a combining mark")
            << u"xe\u0301"_s << QStringList{u"x"_s, u"e\u0301"_s};
        QTest::newRow("emoji with skin tone")
            << u"👍🏽!"_s << QStringList{u"👍🏽"_s, u"!"_s};
        QTest::newRow("flag") << u"🇫🇷🇩🇪"_s << QStringList{u"🇫🇷"_s, u"🇩🇪"_s};
        QTest::newRow("family") << u"👨‍👩‍👧"_s << QStringList{u"👨‍👩‍👧"_s};
        QTest::newRow("CRLF is one") << u"a\r\nb"_s << QStringList{u"a"_s, u"\r\n"_s, u"b"_s};
        QTest::newRow("CJK outside the BMP") << u"𠀀字"_s << QStringList{u"𠀀"_s, u"字"_s};
    }

    void countsUserPerceivedCharacters()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, characters);
        QCOMPARE(Graphemes::characters(text), characters);
        QCOMPARE(Graphemes::length(text), characters.size());
        QCOMPARE(Graphemes::boundaries(text).size(), characters.size() + 1);
        QCOMPARE(Graphemes::first(text), characters.value(0));
        QCOMPARE(Graphemes::last(text), characters.isEmpty() ? QString() : characters.last());
    }

    // The shortcut for plain text must agree with the full segmentation
    // wherever plain and special code points meet.
    void agreesWithTheBreakIterator()
    {
        const QStringList pool{u"a"_s,      u" "_s,      u"字"_s,     u"。"_s,     u"\r"_s,
                               u"\n"_s,     u"\u0301"_s, u"\u200D"_s, u"\u200C"_s, u"\u0600"_s,
                               u"\u0903"_s, u"\u1100"_s, u"\uAC00"_s, u"\u11A8"_s, u"🇫"_s,
                               u"👍"_s,      u"🏽"_s,   u"©"_s,      u"\u3099"_s, u"\u00AD"_s};
        QRandomGenerator random(7);
        for (int run = 0; run < 2000; ++run) {
            QString text;
            for (int i = random.bounded(1, 8); i > 0; --i)
                text += pool[random.bounded(qsizetype(0), pool.size())];
            const QList<qsizetype> expected = icuBoundaries(text);
            QCOMPARE(Graphemes::boundaries(text), expected);
            QCOMPARE(Graphemes::length(text), expected.size() - 1);
            QCOMPARE(Graphemes::first(text), QStringView(text).first(expected[1]));
            QCOMPARE(Graphemes::last(text),
                     QStringView(text).sliced(expected[expected.size() - 2]));
        }
    }

    // Properties of a character are those of its first code point.
    void classifiesCharacters_data()
    {
        QTest::addColumn<QString>("character");
        QTest::addColumn<bool>("cjk");
        QTest::addColumn<bool>("whiteSpace");
        QTest::addColumn<bool>("number");
        QTest::addColumn<bool>("uppercase");

        QTest::newRow("ideographic space") << u"\u3000"_s << true << true << false << false;
        QTest::newRow("last before U+3000") << u"\u2FFF"_s << false << false << false << false;
        QTest::newRow("ideograph") << u"字"_s << true << false << false << false;
        QTest::newRow("last of the range") << u"\u9FFF"_s << true << false << false << false;
        QTest::newRow("first after the range") << u"\uA000"_s << false << false << false << false;
        QTest::newRow("compatibility ideograph") << u"\uF900"_s << true << false << false << false;
        QTest::newRow("after compatibility") << u"\uFB00"_s << false << false << false << false;
        QTest::newRow("full-width punctuation") << u"！"_s << false << false << false << false;
        QTest::newRow("CJK outside the BMP") << u"𠀀"_s << false << false << false << false;
        QTest::newRow("no-break space") << u"\u00A0"_s << false << true << false << false;
        QTest::newRow("line feed") << u"\n"_s << false << true << false << false;
        QTest::newRow("next line") << u"\u0085"_s << false << true << false << false;
        QTest::newRow("digit") << u"7"_s << false << false << true << false;
        QTest::newRow("full-width digit") << u"３"_s << false << false << true << false;
        QTest::newRow("vulgar fraction") << u"½"_s << false << false << true << false;
        QTest::newRow("capital") << u"A"_s << false << false << false << true;
        QTest::newRow("capital with a mark") << u"E\u0301"_s << false << false << false << true;
        QTest::newRow("lower case") << u"a"_s << false << false << false << false;
        QTest::newRow("title case") << u"ǅ"_s << false << false << false << false;
        QTest::newRow("Greek capital") << u"Σ"_s << false << false << false << true;
        QTest::newRow("caseless") << u"-"_s << false << false << false << false;
        QTest::newRow("empty") << QString() << false << false << false << false;
    }

    void classifiesCharacters()
    {
        QFETCH(QString, character);
        QFETCH(bool, cjk);
        QFETCH(bool, whiteSpace);
        QFETCH(bool, number);
        QFETCH(bool, uppercase);
        QCOMPARE(Graphemes::isCjk(character), cjk);
        QCOMPARE(Graphemes::isWhiteSpace(character), whiteSpace);
        QCOMPARE(Graphemes::isNumber(character), number);
        QCOMPARE(Graphemes::isUppercase(character), uppercase);
    }

    void mapsCaseInTheRootLocale_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("lower");
        QTest::newRow("ASCII") << u"Dr"_s << u"dr"_s;
        QTest::newRow("dotted capital I stays root, not Turkish") << u"I"_s << u"i"_s;
        QTest::newRow("grows in length") << u"İ"_s << u"i\u0307"_s;
        QTest::newRow("full width") << u"ＡＢ"_s << u"ａｂ"_s;
        QTest::newRow("empty") << QString() << QString();
    }

    void mapsCaseInTheRootLocale()
    {
        QFETCH(QString, text);
        QFETCH(QString, lower);
        QCOMPARE(Graphemes::lowercased(text), lower);
    }

    void trims_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("trimmed");
        QTest::addColumn<QString>("trimmedStart");

        QTest::newRow("spaces and breaks")
            << u" \t\nHello there\r\n "_s << u"Hello there"_s << u"Hello there\r\n "_s;
        QTest::newRow("unicode spaces")
            << u"\u3000\u00A0你好\u2028\u0085"_s << u"你好"_s << u"你好\u2028\u0085"_s;
        QTest::newRow("inner white space kept") << u"a  b"_s << u"a  b"_s << u"a  b"_s;
        QTest::newRow("blank") << u" \n\u3000"_s << QString() << QString();
        QTest::newRow("zero-width space is no white space")
            << u"\u200Bx"_s << u"\u200Bx"_s << u"\u200Bx"_s;
    }

    void trims()
    {
        QFETCH(QString, text);
        QFETCH(QString, trimmed);
        QFETCH(QString, trimmedStart);
        QCOMPARE(Graphemes::trimmed(text), trimmed);
        QCOMPARE(Graphemes::trimmedStart(text), trimmedStart);
        QCOMPARE(Graphemes::isBlank(text), trimmed.isEmpty());
    }
};

QTEST_APPLESS_MAIN(GraphemesTest)
#include "GraphemesTest.moc"
