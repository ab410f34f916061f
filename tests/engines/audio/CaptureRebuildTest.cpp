#include "tests/engines/audio/AudioTestKit.h"
#include "tests/engines/audio/CaptureFixture.h"
#include "tests/support/SyncWait.h"

#include "engines/audio/AudioCaptureError.h"

#include <QTest>

using namespace AudioTestKit;
using namespace std::chrono_literals;

namespace {

const QString attempt = QStringLiteral("尝试重建音频采集");
const QString started = QStringLiteral("系统音频采集已启动");
const QString serverAway = QStringLiteral("声音服务不可用，等它恢复: ");
const QString recovered = QStringLiteral("声音服务已恢复，继续采集");

double secondsBetween(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double>(to - from).count();
}

// 0.5 s doubling up to 4 s, for the attempt numbered from 1.
double delayOf(std::size_t attempt)
{
    return std::min(0.5 * double(1 << std::min<std::size_t>(attempt - 1, 3)), 4.0);
}

// Every attempt names its number and delay, and the next one follows after it.
void verifyAttempts(const std::vector<LogCapture::Line>& attempts)
{
    for (std::size_t i = 0; i < attempts.size(); ++i) {
        const double wanted = delayOf(i + 1);
        QVERIFY2(attempts[i].text.contains(QStringLiteral("第 %1 次").arg(i + 1)),
                 qPrintable(attempts[i].text));
        QVERIFY2(attempts[i].text.contains(QString::asprintf("%fs 后", wanted)),
                 qPrintable(attempts[i].text));
        if (i + 1 == attempts.size())
            break;
        const double waited = secondsBetween(attempts[i].at, attempts[i + 1].at);
        QVERIFY2(waited > wanted - 0.05 && waited < wanted + 0.3,
                 qPrintable(QStringLiteral("attempt %1: %2 s").arg(i + 1).arg(waited)));
    }
}

// Unloads the module that made the named sink.
void unloadSink(const QString& name)
{
    const QString module =
        pactl({QStringLiteral("list"), QStringLiteral("short"), QStringLiteral("modules")})
            .split(QLatin1Char('\n'))
            .filter(QStringLiteral("sink_name=") + name)
            .value(0)
            .section(QLatin1Char('\t'), 0, 0);
    QVERIFY2(!module.isEmpty(), qPrintable(name));
    pactl({QStringLiteral("unload-module"), module});
}

} // namespace

// The capture rebuilds itself when the sound server goes away: at growing
// delays, for as long as the server stays away, telling its owner that it
// waits; five times in a row at most while the server answers but has
// nothing to record; never after stop().
class CaptureRebuildTest : public QObject, private CaptureFixture
{
    Q_OBJECT
private slots:
    void initTestCase() { beginCase(QStringLiteral("Why do you want this job?")); }

    void cleanupTestCase() { endCase(); }

    void init()
    {
        startCapture();
        // The log passes through a pipe: let the start's line arrive first.
        QTRY_COMPARE(m_log->lines(started).size(), std::size_t(1));
        m_log->clear();
    }

    void cleanup() { stopCapture(); }

    void resumesOnceTheServerIsBack()
    {
        pulseDaemon(QStringLiteral("kill"));
        QTRY_COMPARE_WITH_TIMEOUT(m_log->lines(QStringLiteral("第 3 次") + attempt).size(),
                                  std::size_t(1), 5000);
        pulseDaemon(QStringLiteral("start"));
        QTRY_COMPARE_WITH_TIMEOUT(m_log->lines(started).size(), std::size_t(1), 5000);
        QVERIFY(m_recorder.failures().isEmpty());
        QCOMPARE(m_log->lines(QStringLiteral("音频流中断: ")).size(), std::size_t(1));

        const auto attempts = m_log->lines(attempt);
        QVERIFY(attempts.size() >= 3);
        verifyAttempts(attempts);

        // The consumer did nothing, and audio flows again.
        play(m_sentence);
        QTRY_VERIFY_WITH_TIMEOUT(m_recorder.sampleCount() > 16000, 5000);

        // A later break starts over at the first attempt.
        m_log->clear();
        pulseDaemon(QStringLiteral("kill"));
        QTRY_COMPARE_WITH_TIMEOUT(m_log->lines(attempt).size(), std::size_t(1), 3000);
        QVERIFY(m_log->lines(attempt).front().text.contains(
            QStringLiteral("第 1 次尝试重建音频采集，0.500000s 后")));
    }

    void waitsThroughALongOutage()
    {
        pulseDaemon(QStringLiteral("kill"));
        // Away for over 15 s: the seventh attempt is scheduled 15.5 s after the break.
        QTRY_VERIFY_WITH_TIMEOUT(m_log->lines(attempt).size() >= 7, 25000);
        // The owner hears once that the capture waits, and of nothing else.
        QCOMPARE(m_recorder.statuses(), QStringList{QStringLiteral("waiting")});
        QVERIFY(m_recorder.failures().isEmpty());
        const auto away = m_log->lines(serverAway);
        QCOMPARE(away.size(), std::size_t(1));
        QVERIFY2(
            away.front().text.endsWith(AudioCaptureError::soundServerUnreachable().description()),
            qPrintable(away.front().text));
        // 0.5 + 1 + 2 + 4 + 4 s: the sixth attempt is under way.
        QVERIFY(m_log->lines(attempt).size() >= 6);
        verifyAttempts(m_log->lines(attempt));

        const auto back = Clock::now();
        pulseDaemon(QStringLiteral("start"));
        QTRY_COMPARE_WITH_TIMEOUT(m_log->lines(started).size(), std::size_t(1), 6000);
        // The next attempt after the server's return takes it.
        const double resumedAfter = secondsBetween(back, m_log->lines(started).front().at);
        QVERIFY2(resumedAfter < 4.5, qPrintable(QString::number(resumedAfter)));
        QTRY_COMPARE(m_recorder.statuses(),
                     (QStringList{QStringLiteral("waiting"), QStringLiteral("capturing")}));
        QCOMPARE(m_log->lines(recovered).size(), std::size_t(1));
        QCOMPARE(m_log->lines(serverAway).size(), std::size_t(1));

        play(m_sentence);
        QTRY_VERIFY_WITH_TIMEOUT(m_recorder.sampleCount() > 16000, 5000);
        QVERIFY(m_recorder.failures().isEmpty());
        QCOMPARE(m_recorder.statuses().size(), 2);
    }

    void givesUpOnAServerWithNothingToRecord()
    {
        unloadSink(QStringLiteral("speakers"));
        unloadSink(QStringLiteral("headphones"));
        QTRY_VERIFY_WITH_TIMEOUT(!m_recorder.failures().isEmpty(), 15000);
        const auto attempts = m_log->lines(attempt);
        QCOMPARE(attempts.size(), std::size_t(5));
        verifyAttempts(attempts);
        // Logged as the capture gives up, after all it logged before.
        QTRY_COMPARE(m_log->lines(QStringLiteral("音频采集重建多次失败，不再重试: ")).size(),
                     std::size_t(1));
        QCOMPARE(m_recorder.failures(),
                 QStringList{AudioCaptureError::restartsExhausted(
                                 AudioCaptureError::noOutputDevice().description())
                                 .description()});
        QVERIFY(
            m_recorder.failures().front().startsWith(QStringLiteral("系统音频采集多次重启失败：")));
        QCOMPARE(m_log->lines(attempt).size(), std::size_t(5));
        QCOMPARE(m_log->lines(QStringLiteral("音频采集重建多次失败，不再重试: ")).size(),
                 std::size_t(1));
        // The server was there all along.
        QVERIFY(m_recorder.statuses().isEmpty());
        QVERIFY(m_log->lines(serverAway).empty());
    }

    void stopDuringAPendingRebuildReportsNothing()
    {
        pulseDaemon(QStringLiteral("kill"));
        QTRY_COMPARE_WITH_TIMEOUT(m_log->lines(attempt).size(), std::size_t(1), 3000);
        syncWait(m_capture->stop());
        // The first rebuild was due 0.5 s after the break and would have
        // scheduled the second at once.
        const auto due = m_log->lines(attempt).front().at + 500ms;
        QTRY_VERIFY_WITH_TIMEOUT(Clock::now() > due + 1s, 3000);
        QCOMPARE(m_log->lines(attempt).size(), std::size_t(1));
        QVERIFY(m_recorder.failures().isEmpty());
        QVERIFY(m_recorder.statuses().isEmpty());
    }
};

QTEST_GUILESS_MAIN(CaptureRebuildTest)
#include "CaptureRebuildTest.moc"
