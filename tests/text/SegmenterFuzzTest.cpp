#include "text/Graphemes.h"
#include "text/Segmenter.h"

#include <QRandomGenerator>
#include <QTest>

using namespace Qt::StringLiterals;

// Drives the segmenter with random event sequences and checks after every
// call what must hold whatever the text: no blank or untrimmed sentence, a
// buffer that cutting left for a reason, and nothing but white space ever
// dropped or added.
class SegmenterFuzzTest : public QObject
{
    Q_OBJECT

    // Pieces of Latin, CJK, punctuation, combining marks, emoji and white
    // space, chosen to meet every rule: abbreviations, initials, decimals,
    // ellipses, closers, separators of the hard cut.
    const QStringList pool{
        u"Hello"_s,
        u"world"_s,
        u"we"_s,
        u"chose"_s,
        u"plan"_s,
        u"b"_s,
        u"J"_s,
        u"Dr"_s,
        u"e.g"_s,
        u"i.e"_s,
        u"Ph.D"_s,
        u"3"_s,
        u"5"_s,
        u"３"_s,
        u"."_s,
        u"."_s,
        u"..."_s,
        u"!"_s,
        u"?"_s,
        u";"_s,
        u"…"_s,
        u"。"_s,
        u"！"_s,
        u"？"_s,
        u"；"_s,
        u","_s,
        u"，"_s,
        u"、"_s,
        u"你好"_s,
        u"今天"_s,
        u"怎么样"_s,
        u"字"_s,
        u"\""_s,
        u"'"_s,
        u"”"_s,
        u"’"_s,
        u")"_s,
        u"）"_s,
        u"》"_s,
        u"」"_s,
        u"("_s,
        u"（"_s,
        u"\u0301"_s,
        u"e\u0301"_s,
        u"👍🏽"_s,
        u"🇫🇷"_s,
        u"👨‍👩‍👧"_s,
        u" "_s,
        u" "_s,
        u"  "_s,
        u"\n"_s,
        u"\t"_s,
        u"\u00A0"_s,
        u"\u3000"_s,
        u"\u2028"_s,
        u"-"_s,
    };

    QString randomText(QRandomGenerator& random)
    {
        QString text;
        const int pieces = random.bounded(0, 12);
        for (int i = 0; i < pieces; ++i)
            text += pool[random.bounded(qsizetype(0), pool.size())];
        return text;
    }

    static QString withoutWhiteSpace(const QString& text)
    {
        QString result;
        for (qsizetype i = 0; i < text.size(); ++i)
            if (!Graphemes::isWhiteSpace(QStringView(text).sliced(i, 1)))
                result += text[i];
        return result;
    }

    // Cutting stopped because nothing is left to cut, or because the buffer
    // begins with a sentence shorter than the minimum: either way, running
    // the cut again on the buffer changes nothing.
    static void checkBuffer(const Segmenter& segmenter)
    {
        const QString& buffer = segmenter.buffer();
        Segmenter again(segmenter.config());
        QVERIFY2(again.ingest(TranscriptEvent::makeFinalized(buffer), 0).isEmpty() ||
                     Graphemes::isBlank(buffer),
                 qPrintable(buffer));
        if (Graphemes::length(buffer) <= segmenter.config().maxSentenceLength)
            return;
        const QStringList start = Graphemes::characters(Graphemes::trimmed(buffer))
                                      .first(segmenter.config().minSentenceLength);
        bool endsEarly = false;
        for (const QString& c : start)
            endsEarly = endsEarly || segmenter.config().terminators.contains(c);
        QVERIFY2(endsEarly, qPrintable(buffer));
    }

    static void checkSentences(const QList<Sentence>& sentences, double at, QString& emitted)
    {
        for (const Sentence& s : sentences) {
            QVERIFY2(!Graphemes::isBlank(s.text), qPrintable(s.text));
            QCOMPARE(Graphemes::trimmed(s.text), s.text);
            QCOMPARE(s.endedAt, at);
            QVERIFY(s.startedAt <= s.endedAt);
            emitted += s.text;
        }
    }

private slots:
    void keepsItsInvariants_data()
    {
        QTest::addColumn<int>("maximum");
        QTest::addColumn<int>("minimum");
        QTest::newRow("values in use") << 140 << 2;
        QTest::newRow("short maximum") << 12 << 2;
        QTest::newRow("tiny maximum") << 1 << 1;
        QTest::newRow("long minimum") << 20 << 5;
    }

    void keepsItsInvariants()
    {
        QFETCH(int, maximum);
        QFETCH(int, minimum);
        Segmenter::Configuration config;
        config.maxSentenceLength = maximum;
        config.minSentenceLength = minimum;

        QRandomGenerator random(20261218u + quint32(maximum));
        for (int run = 0; run < 300; ++run) {
            Segmenter segmenter(config);
            QString input;
            QString emitted;
            double t = 0;
            const int events = random.bounded(1, 40);
            for (int e = 0; e < events; ++e) {
                t += random.bounded(2.0);
                const QString text = randomText(random);
                const int kind = random.bounded(10);
                if (kind < 3) {
                    checkSentences(segmenter.ingest(TranscriptEvent::makeVolatile(text), t), t,
                                   emitted);
                } else if (kind < 9) {
                    checkSentences(segmenter.ingest(TranscriptEvent::makeFinalized(text), t), t,
                                   emitted);
                    if (!Graphemes::isBlank(text))
                        input += text;
                    checkBuffer(segmenter);
                } else {
                    checkSentences(segmenter.ingest(TranscriptEvent::makeFailed(text), t), t,
                                   emitted);
                }
                if (QTest::currentTestFailed())
                    return;
                QCOMPARE(segmenter.pendingText().left(segmenter.buffer().size()),
                         segmenter.buffer());
                if (segmenter.isSilent(t + random.bounded(3.0)) && random.bounded(2) == 0) {
                    checkSentences(segmenter.flush(t), t, emitted);
                    QVERIFY(segmenter.buffer().isEmpty());
                }
                QCOMPARE(withoutWhiteSpace(emitted + segmenter.buffer()), withoutWhiteSpace(input));
            }
            checkSentences(segmenter.flush(t + 1), t + 1, emitted);
            QCOMPARE(withoutWhiteSpace(emitted), withoutWhiteSpace(input));
        }
    }
};

QTEST_APPLESS_MAIN(SegmenterFuzzTest)
#include "SegmenterFuzzTest.moc"
