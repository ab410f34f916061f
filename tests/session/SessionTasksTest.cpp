#include "session/SilenceTicker.h"
#include "session/TranscriptEventPump.h"

#include <QCoroTask>
#include <QStringList>
#include <QTest>

#include <memory>

using namespace std::chrono_literals;

namespace {

QCoro::Task<> noteWhenFinished(TaskHandle task, bool& noted)
{
    co_await task.finished();
    noted = true;
}

} // namespace

class SessionTasksTest : public QObject
{
    Q_OBJECT

private slots:
    void tickerTicksUntilCancelled();
    void tickerEndsWhenTickDeclines();
    void finishedResumesOnceTheTaskHasReturned();
    void cancelledEventPumpHandlesOnlyWhatIsAlreadyWaiting();
    void eventPumpEndsWhenHandlerDeclines();
};

void SessionTasksTest::tickerTicksUntilCancelled()
{
    int ticks = 0;
    const TaskHandle ticker = SilenceTicker::start(
        [&] {
            ++ticks;
            return true;
        },
        10ms);
    QTRY_VERIFY(ticks >= 3);

    // Cancelled while asleep: it wakes and ends without another tick.
    ticker.cancel();
    const int atCancel = ticks;
    QVERIFY(!ticker.isFinished());
    QTRY_VERIFY(ticker.isFinished());
    QCOMPARE(ticks, atCancel);
}

void SessionTasksTest::tickerEndsWhenTickDeclines()
{
    int ticks = 0;
    const TaskHandle ticker = SilenceTicker::start([&] { return ++ticks < 2; }, 10ms);
    QTRY_COMPARE(ticks, 2);
    QVERIFY(ticker.isFinished());
}

void SessionTasksTest::finishedResumesOnceTheTaskHasReturned()
{
    int ticks = 0;
    const TaskHandle ticker = SilenceTicker::start([&] { return ++ticks < 3; }, 10ms);
    bool whileRunning = false;
    noteWhenFinished(ticker, whileRunning);
    QVERIFY(!whileRunning);
    QTRY_VERIFY(whileRunning);
    QCOMPARE(ticks, 3);

    bool afterwards = false;
    noteWhenFinished(ticker, afterwards);
    QVERIFY(afterwards);
}

void SessionTasksTest::cancelledEventPumpHandlesOnlyWhatIsAlreadyWaiting()
{
    auto events = std::make_shared<TranscriptEventStream>(256);
    QStringList handled;
    const TaskHandle pump = TranscriptEventPump::start(events, [&](const TranscriptEvent& event) {
        handled.append(event.text);
        return true;
    });
    events->push(TranscriptEvent::makeFinalized("one"));
    QTRY_COMPARE(handled, QStringList{"one"});

    // Pushed, but the pump's wake-up has not run yet.
    events->push(TranscriptEvent::makeFinalized("two"));
    events->push(TranscriptEvent::makeVolatile("three"));
    pump.cancel();
    QCOMPARE(handled, QStringList({"one", "two", "three"}));

    QVERIFY(!events->push(TranscriptEvent::makeFinalized("four")));
    QTRY_VERIFY(pump.isFinished());
    QCOMPARE(handled, QStringList({"one", "two", "three"}));
}

void SessionTasksTest::eventPumpEndsWhenHandlerDeclines()
{
    auto events = std::make_shared<TranscriptEventStream>(256);
    QStringList handled;
    const TaskHandle pump = TranscriptEventPump::start(events, [&](const TranscriptEvent& event) {
        handled.append(event.text);
        return event.text != "gone";
    });
    events->push(TranscriptEvent::makeFinalized("gone"));
    QTRY_COMPARE(handled, QStringList{"gone"});
    QVERIFY(pump.isFinished());
    events->push(TranscriptEvent::makeFinalized("after"));
    QCOMPARE(handled, QStringList{"gone"});
}

QTEST_GUILESS_MAIN(SessionTasksTest)
#include "SessionTasksTest.moc"
