#include "tests/engines/audio/AudioTestKit.h"
#include "tests/engines/audio/CaptureFixture.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTest>

using namespace AudioTestKit;
using namespace std::chrono_literals;

namespace {

const QString watchdog = QStringLiteral("看门狗：");
const QString started = QStringLiteral("系统音频采集已启动");

} // namespace

// The watchdog rebuilds a capture whose audio stopped while its output was
// awake, and leaves alone one whose output the server suspended.
class CaptureWatchdogTest : public QObject, private CaptureFixture
{
    Q_OBJECT
private slots:
    void initTestCase() { beginCase(QStringLiteral("What would you do differently next time?")); }

    void cleanupTestCase() { endCase(); }

    void init() { startCapture(); }

    void cleanup() { stopCapture(); }

    void rebuildsWhenTheServerFreezesWhilePlaying()
    {
        QProcess player;
        player.start(QStringLiteral("paplay"), {m_sentence});
        QTRY_VERIFY_WITH_TIMEOUT(m_recorder.sampleCount() > 4000, 5000);
        pulseDaemon(QStringLiteral("pause"));

        // The session is told within a few seconds that nothing arrives.
        QTRY_COMPARE_WITH_TIMEOUT(m_recorder.statuses(), QStringList{QStringLiteral("waiting")},
                                  6000);
        const double unnoticed =
            std::chrono::duration<double>(Clock::now() - m_recorder.lastBufferAt()).count();
        QVERIFY2(unnoticed > 3 && unnoticed < 5.5, qPrintable(QString::number(unnoticed)));

        QTRY_COMPARE_WITH_TIMEOUT(m_log->lines(watchdog).size(), std::size_t(1), 20000);
        const auto fired = m_log->lines(watchdog).front();
        const double silence =
            std::chrono::duration<double>(fired.at - m_recorder.lastBufferAt()).count();
        QVERIFY2(silence > 12 && silence < 17.5, qPrintable(QString::number(silence)));
        const auto match =
            QRegularExpression(
                QStringLiteral("看门狗：(\\d+)s 没有音频，重建采集（可能切换了输出设备）$"))
                .match(fired.text);
        QVERIFY2(match.hasMatch(), qPrintable(fired.text));
        QCOMPARE(match.captured(1).toInt(), int(silence));

        pulseDaemon(QStringLiteral("resume"));
        QTRY_COMPARE_WITH_TIMEOUT(m_log->lines(started).size(), std::size_t(2), 8000);
        // The frozen player's stream is of no further use.
        player.kill();
        player.waitForFinished();
        const std::size_t before = m_recorder.sampleCount();
        play(m_sentence);
        QTRY_VERIFY_WITH_TIMEOUT(m_recorder.sampleCount() > before + 16000, 5000);
        QCOMPARE(m_log->lines(watchdog).size(), std::size_t(1));
        QVERIFY(m_recorder.failures().isEmpty());
        QCOMPARE(m_recorder.statuses(),
                 QStringList({QStringLiteral("waiting"), QStringLiteral("capturing")}));
    }

    void leavesASuspendedOutputAlone()
    {
        play(m_sentence);
        QTRY_VERIFY_WITH_TIMEOUT(m_recorder.sampleCount() > 16000, 5000);
        // Idle from here: the server suspends the output after a second. Past
        // the 12 s of silence after which the watchdog would rebuild a stream:
        QTRY_VERIFY_WITH_TIMEOUT(Clock::now() - m_recorder.lastBufferAt() > 14s, 20000);
        QVERIFY(m_log->lines(watchdog).empty());
        // A quiet output is no missing sound server.
        QVERIFY(m_recorder.statuses().isEmpty());
        QCOMPARE(m_log->lines(started).size(), std::size_t(1));
        const std::size_t before = m_recorder.sampleCount();
        play(m_sentence);
        QTRY_VERIFY_WITH_TIMEOUT(m_recorder.sampleCount() > before + 16000, 5000);
        QVERIFY(m_recorder.failures().isEmpty());
    }
};

QTEST_GUILESS_MAIN(CaptureWatchdogTest)
#include "CaptureWatchdogTest.moc"
