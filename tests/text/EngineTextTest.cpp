#include "text/EngineText.h"

#include <QTest>

using namespace Qt::StringLiterals;

class EngineTextTest : public QObject
{
    Q_OBJECT
private slots:
    void cleansWhatEnginesHandOver_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("recognized");
        QTest::addColumn<QString>("translated");

        QTest::newRow("empty") << QString() << QString() << QString();
        QTest::newRow("blank") << u" \n\t "_s << QString() << QString();
        QTest::newRow("Apertium's doubled blanks") << u"Par qu'est-ce que   tu veux oeuvrer ici"_s
                                                   << u"Par qu'est-ce que tu veux oeuvrer ici"_s
                                                   << u"Par qu'est-ce que tu veux oeuvrer ici"_s;
        QTest::newRow("ends and line breaks")
            << u"  tell me\nabout it\t"_s << u"tell me about it"_s << u"tell me about it"_s;
        QTest::newRow("no-break and ideographic spaces between Latin words")
            << u"tell\u00A0me\u3000more"_s << u"tell me more"_s << u"tell me more"_s;
        QTest::newRow("Vosk's Chinese words") << u"你好 世界"_s << u"你好世界"_s << u"你好世界"_s;
        QTest::newRow("Vosk's Japanese words")
            << u"今日 は いい 天気 です"_s << u"今日はいい天気です"_s << u"今日はいい天気です"_s;
        QTest::newRow("ideographic space and CJK punctuation")
            << u"你好\u3000世界 。"_s << u"你好世界。"_s << u"你好世界。"_s;
        QTest::newRow("Latin word inside Chinese")
            << u"用  Python 写"_s << u"用 Python 写"_s << u"用 Python 写"_s;
        QTest::newRow("digits inside Chinese")
            << u"我 有 3 个 问题"_s << u"我有 3 个问题"_s << u"我有 3 个问题"_s;
        QTest::newRow("Korean keeps its word spaces")
            << u"안녕  하세요"_s << u"안녕 하세요"_s << u"안녕 하세요"_s;
        QTest::newRow("SentencePiece marks in a translation")
            << u"我▁you▁do"_s << u"我▁you▁do"_s << u"我 you do"_s;
        QTest::newRow("SentencePiece marks at the ends and between CJK")
            << u"▁你▁好▁ "_s << u"▁你▁好▁"_s << u"你好"_s;
    }

    void cleansWhatEnginesHandOver()
    {
        QFETCH(QString, text);
        QFETCH(QString, recognized);
        QFETCH(QString, translated);
        QCOMPARE(EngineText::recognized(text), recognized);
        QCOMPARE(EngineText::translated(text), translated);
    }
};

QTEST_GUILESS_MAIN(EngineTextTest)
#include "EngineTextTest.moc"
