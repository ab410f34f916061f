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

double secondsBetween(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double>(to - from).count();
}

} // namespace

// The capture rebuilds itself when the sound server goes away: at growing
// delays, five times in a row at most, and never after stop().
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
        QCOMPARE(m_capture->restartAttempts(), 0);
        QVERIFY(m_recorder.failures().isEmpty());
        QCOMPARE(m_log->lines(QStringLiteral("音频流中断: ")).size(), std::size_t(1));

        const auto attempts = m_log->lines(attempt);
        QVERIFY(attempts.size() >= 3);
        for (std::size_t i = 0; i + 1 < attempts.size(); ++i) {
            const double wanted = 0.5 * double(i + 1);
            QVERIFY(attempts[i].text.contains(QStringLiteral("第 %1 次").arg(i + 1)));
            QVERIFY(attempts[i].text.contains(QString::asprintf("%fs 后", wanted)));
            const double waited = secondsBetween(attempts[i].at, attempts[i + 1].at);
            QVERIFY2(waited > wanted - 0.05 && waited < wanted + 0.3,
                     qPrintable(QString::number(waited)));
        }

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

    void reportsExhaustionOnceWhenTheServerStaysAway()
    {
        pulseDaemon(QStringLiteral("kill"));
        QTRY_VERIFY_WITH_TIMEOUT(!m_recorder.failures().isEmpty(), 10000);
        const auto attempts = m_log->lines(attempt);
        QCOMPARE(attempts.size(), std::size_t(5));
        for (std::size_t i = 0; i + 1 < attempts.size(); ++i) {
            const double waited = secondsBetween(attempts[i].at, attempts[i + 1].at);
            QVERIFY2(waited > 0.5 * double(i + 1) - 0.05 && waited < 0.5 * double(i + 1) + 0.3,
                     qPrintable(QString::number(waited)));
        }
        QTest::qWait(1000);
        QCOMPARE(m_recorder.failures(),
                 QStringList{AudioCaptureError::restartsExhausted(
                                 AudioCaptureError::audioAccessDenied().description())
                                 .description()});
        QVERIFY(
            m_recorder.failures().front().startsWith(QStringLiteral("系统音频采集多次重启失败：")));
        QCOMPARE(m_log->lines(attempt).size(), std::size_t(5));
    }

    void stopDuringAPendingRebuildReportsNothing()
    {
        pulseDaemon(QStringLiteral("kill"));
        QTRY_COMPARE_WITH_TIMEOUT(m_log->lines(attempt).size(), std::size_t(1), 3000);
        syncWait(m_capture->stop());
        // The first rebuild was due 0.5 s after the break and would have
        // scheduled the second at once.
        QTest::qWait(1500);
        QCOMPARE(m_log->lines(attempt).size(), std::size_t(1));
        QVERIFY(m_recorder.failures().isEmpty());
    }
};

QTEST_GUILESS_MAIN(CaptureRebuildTest)
#include "CaptureRebuildTest.moc"
