#include "core/AsyncStream.h"
#include "core/AsyncLatch.h"
#include "core/TranscriptEventStream.h"
#include "tests/support/SyncWait.h"

#include <QCoroTask>
#include <QProcess>
#include <QTest>

#include <thread>

namespace {

using Kind = TranscriptEvent::Kind;

QCoro::Task<> collect(std::shared_ptr<TranscriptEventStream> events,
                      QList<TranscriptEvent>* received, bool* ended)
{
    while (const auto event = co_await events->next())
        received->append(*event);
    *ended = true;
}

QCoro::Task<> noteWhenOpen(std::shared_ptr<AsyncLatch> latch, int* resumed)
{
    co_await latch->wait();
    ++*resumed;
}

} // namespace

class AsyncStreamTest : public QObject
{
    Q_OBJECT
private slots:
    void boundedStreamKeepsTheNewest()
    {
        AsyncStream<int> stream(3);
        for (int i = 1; i <= 5; ++i)
            QVERIFY(stream.push(i));
        stream.finish();
        QVERIFY(!stream.push(6));
        QCOMPARE(stream.droppedCount(), size_t(2));
        QList<int> seen;
        while (auto value = syncWait(stream.next()))
            seen << *value;
        QCOMPARE(seen, (QList<int>{3, 4, 5}));
    }

    void consumerWakesForValuesFromAnotherThread()
    {
        auto stream = std::make_shared<AsyncStream<int>>();
        std::thread producer([stream] {
            for (int i = 0; i < 1000; ++i)
                stream->push(i);
            stream->finish();
        });
        int expected = 0;
        while (auto value = syncWait(stream->next()))
            QCOMPARE(*value, expected++);
        producer.join();
        QCOMPARE(expected, 1000);
    }

    // The recognizer floods the stream with hypotheses while the main thread
    // is busy: every final text and the failure still arrive, in order, each
    // after the newest hypothesis before it, and the stream stays bounded.
    void floodOfHypothesesKeepsWhatIsFinal_data()
    {
        QTest::addColumn<int>("capacity");
        QTest::addColumn<int>("hypotheses"); // per utterance
        QTest::addColumn<int>("utterances");
        QTest::newRow("the recognizer's stream") << 256 << 100 << 200;
        QTest::newRow("one place") << 1 << 10 << 100;
        QTest::newRow("a final text after every hypothesis") << 8 << 1 << 500;
        QTest::newRow("one long utterance") << 4 << 5000 << 1;
    }

    void floodOfHypothesesKeepsWhatIsFinal()
    {
        QFETCH(int, capacity);
        QFETCH(int, hypotheses);
        QFETCH(int, utterances);
        QList<TranscriptEvent> pushed;
        for (int u = 0; u < utterances; ++u) {
            for (int h = 0; h < hypotheses; ++h)
                pushed << TranscriptEvent::makeVolatile(QStringLiteral("%1.%2").arg(u).arg(h));
            pushed << TranscriptEvent::makeFinalized(QString::number(u));
        }
        pushed << TranscriptEvent::makeFailed(QStringLiteral("引擎坏了"));

        auto events = std::make_shared<TranscriptEventStream>(std::size_t(capacity));
        QList<TranscriptEvent> received;
        bool ended = false;
        collect(events, &received, &ended);
        // The consumer waits; its wake-ups queue up until the main thread is free.
        std::thread producer([events, pushed] {
            for (const TranscriptEvent& event : pushed)
                events->push(event);
            events->finish();
        });
        producer.join();
        QTRY_VERIFY(ended);

        QList<TranscriptEvent> kept;
        std::copy_if(pushed.begin(), pushed.end(), std::back_inserter(kept),
                     [](const TranscriptEvent& e) { return e.kind != Kind::Volatile; });
        QList<TranscriptEvent> final;
        std::copy_if(received.begin(), received.end(), std::back_inserter(final),
                     [](const TranscriptEvent& e) { return e.kind != Kind::Volatile; });
        QCOMPARE(final, kept);
        QCOMPARE(std::size_t(received.size()), std::size_t(pushed.size()) - events->droppedCount());
        // Beyond its bound, a final event and one hypothesis after it at most.
        QVERIFY(received.size() <= capacity + 2 * kept.size());
        // What arrives was pushed, in the order pushed; before a final text is
        // the newest hypothesis before it.
        qsizetype at = 0;
        for (qsizetype i = 0; i < received.size(); ++i) {
            const qsizetype found = pushed.indexOf(received[i], at);
            QVERIFY2(found >= 0, qPrintable(received[i].text));
            if (received[i].kind != Kind::Volatile &&
                pushed.value(found - 1).kind == Kind::Volatile)
                QCOMPARE(received.value(i - 1), pushed[found - 1]);
            at = found + 1;
        }
    }

    // Two consumers would take each other's wake-ups: a build with
    // assertions stops at the second, in a child process of this test.
    void secondConsumerIsRefused()
    {
        if (qEnvironmentVariableIsSet("TOLKARA_SECOND_CONSUMER")) {
            auto stream = std::make_shared<AsyncStream<int>>();
            auto first = stream->next();
            auto second = stream->next();
            return;
        }
#ifdef QT_NO_DEBUG
        QSKIP("assertions are off in this build");
#endif
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("TOLKARA_SECOND_CONSUMER"), QStringLiteral("1"));
        environment.insert(QStringLiteral("QTEST_DISABLE_STACK_DUMP"), QStringLiteral("1"));
        environment.insert(QStringLiteral("QTEST_DISABLE_CORE_DUMP"), QStringLiteral("1"));
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("secondConsumerIsRefused")});
        QVERIFY(child.waitForFinished(60000));
        const QString output = QString::fromUtf8(child.readAll());
        QCOMPARE(child.exitStatus(), QProcess::CrashExit);
        QVERIFY2(output.contains(QStringLiteral("a second consumer awaits the stream")),
                 qPrintable(output));
    }

    // Every waiter resumes on the thread that made the latch, opened from
    // another; once open, a wait returns at once.
    void latchResumesEveryWaiter()
    {
        auto latch = std::make_shared<AsyncLatch>();
        int resumed = 0;
        for (int i = 0; i < 3; ++i)
            noteWhenOpen(latch, &resumed);
        QCOMPARE(resumed, 0);
        std::thread opener([latch] {
            latch->open();
            latch->open();
        });
        opener.join();
        QCOMPARE(resumed, 0); // not on the opener's thread
        QTRY_COMPARE(resumed, 3);
        noteWhenOpen(latch, &resumed);
        QCOMPARE(resumed, 4);
    }
};

QTEST_GUILESS_MAIN(AsyncStreamTest)
#include "AsyncStreamTest.moc"
