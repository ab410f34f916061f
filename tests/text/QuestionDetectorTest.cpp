#include "text/QuestionDetector.h"

#include <QTest>

class QuestionDetectorTest : public QObject
{
    Q_OBJECT

private slots:
    void isQuestion_data();
    void isQuestion();
};

void QuestionDetectorTest::isQuestion_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("expected");

    // Final punctuation.
    QTest::newRow("question mark") << u"What do you think?"_qs << true;
    QTest::newRow("full-width question mark") << u"你怎么看？"_qs << true;
    QTest::newRow("question mark alone") << u"?"_qs << true;
    QTest::newRow("statement ending beats an opener") << u"What a great answer."_qs << false;
    QTest::newRow("exclamation after opener") << u"How nice!"_qs << false;
    QTest::newRow("semicolon") << u"Who knows;"_qs << false;
    QTest::newRow("ellipsis") << u"Why not…"_qs << false;
    QTest::newRow("trailing white space is trimmed") << u"  Really?\n "_qs << true;

    // Closing characters are stripped before judging.
    QTest::newRow("bracket stripped, opener decides") << u"Is that right)"_qs << true;
    QTest::newRow("question mark inside quotes") << u"He asked \u201CWhy?\u201D"_qs << true;
    QTest::newRow("question mark inside brackets") << u"（为什么？）"_qs << true;
    QTest::newRow("several closers") << u"She said 'ok.'\")"_qs << false;
    QTest::newRow("only closers strip to empty") << u")\"」》"_qs << false;
    QTest::newRow("empty") << QString() << false;
    QTest::newRow("white space only") << u" \n\t"_qs << false;

    // Imperative prompts.
    QTest::newRow("tell me") << u"Tell me about yourself."_qs << true;
    QTest::newRow("walk us") << u"Walk us through your design."_qs << true;
    QTest::newRow("give me") << u"Give me an example."_qs << true;
    QTest::newRow("show us after line feed") << u"Show\nus the code."_qs << true;
    QTest::newRow("tell them with full stop") << u"Tell them the truth."_qs << false;
    QTest::newRow("tell them without punctuation") << u"Tell them the truth"_qs << true;
    QTest::newRow("give them without punctuation") << u"Give them time"_qs << false;
    QTest::newRow("describe") << u"Describe your last project."_qs << true;
    QTest::newRow("stand-alone verb alone") << u"Share"_qs << true;
    QTest::newRow("full stop stays on the single word") << u"Share."_qs << false;
    QTest::newRow("verb that needs an object, alone") << u"Tell."_qs << false;
    QTest::newRow("word edges trimmed") << u"(Describe it,"_qs << true;
    QTest::newRow("object with comma") << u"Tell me, briefly."_qs << true;
    QTest::newRow("repeated spaces between words") << u"Tell   me more."_qs << true;
    QTest::newRow("tab does not split words") << u"Tell\tme more."_qs << false;
    QTest::newRow("upper case prompt") << u"EXPLAIN THAT."_qs << true;

    // Chinese.
    QTest::newRow("particle ne") << u"你觉得呢"_qs << true;
    QTest::newRow("particle ma") << u"你准备好了吗"_qs << true;
    QTest::newRow("particle ba") << u"我们开始吧"_qs << true;
    QTest::newRow("prompt prefix despite full stop") << u"说说你的项目。"_qs << true;
    QTest::newRow("prompt prefix not an opener") << u"谈谈你的优点。"_qs << true;
    QTest::newRow("three-character opener") << u"为什么选择我们"_qs << true;
    QTest::newRow("two-character opener in a longer word") << u"怎么样"_qs << true;
    QTest::newRow("greeting") << u"你好。"_qs << false;
    QTest::newRow("statement without punctuation") << u"我们今天聊项目"_qs << false;

    // Openers without final punctuation.
    QTest::newRow("opener after silence") << u"Can you hear me"_qs << true;
    QTest::newRow("contraction is not an opener") << u"Who's next"_qs << false;
    QTest::newRow("statement without punctuation (latin)") << u"I built a compiler"_qs << false;
}

void QuestionDetectorTest::isQuestion()
{
    QFETCH(QString, text);
    QFETCH(bool, expected);
    QCOMPARE(QuestionDetector::isQuestion(text), expected);
}

QTEST_GUILESS_MAIN(QuestionDetectorTest)
#include "QuestionDetectorTest.moc"
