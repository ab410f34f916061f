/*
 * Checks the conversion of simplified Chinese to traditional with a table of text pairs, and the
 * error for a configuration that does not exist. Many rows use characters whose traditional form
 * depends on the word around them, so replacing characters one by one would fail.
 */
#include "engines/translation/ChineseScriptConverter.h"
#include "core/TolkaraError.h"

#include <QTest>

class ChineseScriptConverterTest : public QObject
{
    Q_OBJECT
private slots:
    void simplifiedToTraditional_data()
    {
        QTest::addColumn<QString>("simplified");
        QTest::addColumn<QString>("traditional");
        QTest::newRow("characters") << QStringLiteral("简体中文") << QStringLiteral("簡體中文");
        // The characters change but the word stays: 软件 becomes 軟件, not the Taiwanese term 軟體.
        QTest::newRow("sentence") << QStringLiteral("我们的软件很好用。")
                                  << QStringLiteral("我們的軟件很好用。");
        // One simplified character, two traditional ones, told apart by the phrase.
        QTest::newRow("头发: hair") << QStringLiteral("头发") << QStringLiteral("頭髮");
        QTest::newRow("发展: develop") << QStringLiteral("发展") << QStringLiteral("發展");
        QTest::newRow("干燥: dry") << QStringLiteral("干燥") << QStringLiteral("乾燥");
        QTest::newRow("干部: cadre") << QStringLiteral("干部") << QStringLiteral("幹部");
        QTest::newRow("一只: measure word") << QStringLiteral("一只猫") << QStringLiteral("一隻貓");
        // The counterpart of the row above: 只 becomes 隻 after 一 as a measure word, but stays 只 in
        // 只有.
        QTest::newRow("只有: only") << QStringLiteral("只有") << QStringLiteral("只有");
        // Both results for 后 in one text: 後 in 后来, unchanged in 皇后.
        QTest::newRow("后来 and 皇后") << QStringLiteral("后来皇后") << QStringLiteral("後來皇后");
        QTest::newRow("Latin text") << QStringLiteral("Zoom 3.0") << QStringLiteral("Zoom 3.0");
        QTest::newRow("empty") << QString() << QString();
    }

    void simplifiedToTraditional()
    {
        QFETCH(QString, simplified);
        QFETCH(QString, traditional);
        // Static, so the configuration is loaded once and the same converter serves all rows.
        static ChineseScriptConverter converter(QStringLiteral("s2t.json"));
        QCOMPARE(converter.translate(simplified), traditional);
    }

    void unknownConfigurationIsAClearError()
    {
        // The constructor itself must throw, with the requested file name in the message.
        try {
            ChineseScriptConverter converter(QStringLiteral("no-such-conversion.json"));
            QFAIL("an unknown configuration was accepted");
        } catch (const PlatformError& error) {
            QVERIFY2(error.description().contains(QStringLiteral("no-such-conversion.json")),
                     qPrintable(error.description()));
        }
    }
};

QTEST_GUILESS_MAIN(ChineseScriptConverterTest)
#include "ChineseScriptConverterTest.moc"
