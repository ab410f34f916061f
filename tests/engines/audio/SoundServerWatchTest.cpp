#include "engines/audio/SoundServerWatch.h"
#include "engines/audio/AudioCaptureError.h"
#include "tests/engines/audio/AudioTestKit.h"
#include "tests/support/StderrCapture.h"

#include <QCoroTask>
#include <QElapsedTimer>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>

#include <memory>
#include <optional>

using namespace AudioTestKit;

namespace {

// Points the process at a sound server that is not there, for as long as it lives.
class NoSoundServer
{
public:
    NoSoundServer() : saved(qgetenv("PULSE_SERVER"))
    {
        qputenv("PULSE_SERVER", "unix:/nonexistent/tolkara/native");
    }
    ~NoSoundServer() { qputenv("PULSE_SERVER", saved); }

private:
    QByteArray saved;
};

// A client that plays silence under an application name until it is stopped.
std::unique_ptr<QProcess> playAs(const QString& application)
{
    auto player = std::make_unique<QProcess>();
    player->setStandardInputFile(QStringLiteral("/dev/zero"));
    player->start(QStringLiteral("pacat"),
                  {QStringLiteral("--playback"),
                   QStringLiteral("--property=application.name=") + application});
    player->waitForStarted();
    return player;
}

void stop(std::unique_ptr<QProcess>& player)
{
    player->kill();
    player->waitForFinished();
    player.reset();
}

QStringList sortedNames(const QList<PlaybackApplication>& applications)
{
    QStringList names;
    for (const PlaybackApplication& application : applications)
        names.append(application.name);
    names.sort();
    return names;
}

// What a row does to the test's daemon: pulse-daemon's commands, or the
// outputs unloaded and loaded again.
void disturb(const QString& action)
{
    if (action == QStringLiteral("unload-sinks"))
        pactl({QStringLiteral("unload-module"), QStringLiteral("module-null-sink")});
    else if (action == QStringLiteral("load-sink"))
        pactl({QStringLiteral("load-module"), QStringLiteral("module-null-sink"),
               QStringLiteral("sink_name=speakers")});
    else
        pulseDaemon(action);
}

} // namespace

// The one long-lived connection to the real sound server: what it answers,
// and how it follows the server going away and coming back.
class SoundServerWatchTest : public QObject
{
    Q_OBJECT
    bool m_disturbed = false;

private slots:
    void cleanup()
    {
        // The next case finds a running daemon with both outputs, speakers the default.
        if (m_disturbed)
            restartPulseDaemon();
        m_disturbed = false;
    }

    void describesTheServer()
    {
        SoundServerWatch watch;
        QVERIFY(QCoro::waitFor(watch.isSoundServerReachable()));
        const SoundServerStatus& status = watch.status();
        QVERIFY(status.isUsable());
        QCOMPARE(status.defaultOutput, QStringLiteral("speakers"));
        QCOMPARE(status.defaultMonitor, QStringLiteral("speakers.monitor"));
        QCOMPARE(status.outputCount, 2);
        QVERIFY(status.errorText.isEmpty());
    }

    void firstAnswerWithoutAUsableServer_data()
    {
        QTest::addColumn<QString>("daemon");
        QTest::addColumn<bool>("reachable");
        QTest::addColumn<QString>("errorText");
        QTest::newRow("killed") << QStringLiteral("kill") << false
                                << QStringLiteral("Connection refused");
        QTest::newRow("frozen") << QStringLiteral("pause") << false << QStringLiteral("Timeout");
        QTest::newRow("no outputs") << QStringLiteral("unload-sinks") << true
                                    << AudioCaptureError::noOutputDevice().description();
    }

    void firstAnswerWithoutAUsableServer()
    {
        QFETCH(QString, daemon);
        QFETCH(bool, reachable);
        QFETCH(QString, errorText);
        m_disturbed = true;
        disturb(daemon);
        QElapsedTimer timer;
        timer.start();
        SoundServerWatch watch;
        QVERIFY(!QCoro::waitFor(watch.isSoundServerReachable()));
        // Bounded by the connection's timeout, even against a frozen server.
        QVERIFY2(timer.elapsed() < 4000, qPrintable(QString::number(timer.elapsed())));
        QVERIFY(watch.hasAnswered());
        QVERIFY(!watch.reachable());
        QCOMPARE(watch.status().reachable, reachable);
        QCOMPARE(watch.status().errorText, errorText);
    }

    // Reported unreachable soon after the server goes, reachable again once
    // it is back, without anyone asking.
    void followsTheServerAwayAndBack_data()
    {
        QTest::addColumn<QString>("away");
        QTest::addColumn<QString>("back");
        QTest::addColumn<QString>("errorText");
        QTest::newRow("killed") << QStringLiteral("kill") << QStringLiteral("start")
                                << QStringLiteral("Connection refused");
        QTest::newRow("frozen") << QStringLiteral("pause") << QStringLiteral("resume")
                                << QStringLiteral("Timeout");
        QTest::newRow("outputs unloaded")
            << QStringLiteral("unload-sinks") << QStringLiteral("load-sink")
            << AudioCaptureError::noOutputDevice().description();
    }

    void followsTheServerAwayAndBack()
    {
        QFETCH(QString, away);
        QFETCH(QString, back);
        QFETCH(QString, errorText);
        SoundServerWatch watch;
        QTRY_VERIFY(watch.reachable());
        QSignalSpy changes(&watch, &SoundServerWatch::statusChanged);
        m_disturbed = true;
        disturb(away);
        QTRY_VERIFY_WITH_TIMEOUT(!watch.reachable(), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(watch.status().errorText, errorText, 10000);
        QVERIFY(watch.playingApplications().isEmpty());
        // What is known is the answer: nothing waits for the server.
        QVERIFY(!QCoro::waitFor(watch.isSoundServerReachable()));
        disturb(back);
        QTRY_VERIFY_WITH_TIMEOUT(watch.reachable(), 20000);
        QCOMPARE(watch.status().defaultMonitor, QStringLiteral("speakers.monitor"));
        QVERIFY(watch.status().errorText.isEmpty());
        QVERIFY(changes.count() >= 2);
    }

    // Each application with a stream, once, as clients start and stop playing.
    void playingApplicationsFollowTheClients()
    {
        SoundServerWatch watch;
        QTRY_VERIFY(watch.reachable());
        QVERIFY(watch.playingApplications().isEmpty());
        QSignalSpy changes(&watch, &SoundServerWatch::playingApplicationsChanged);
        auto low = playAs(QStringLiteral("Low Tone"));
        auto high = playAs(QStringLiteral("High Tone"));
        auto highAgain = playAs(QStringLiteral("High Tone"));
        QTRY_COMPARE_WITH_TIMEOUT(watch.playingApplications().size(), 2, 5000);
        QCOMPARE(sortedNames(watch.playingApplications()),
                 (QStringList{QStringLiteral("High Tone"), QStringLiteral("Low Tone")}));
        stop(low);
        QTRY_COMPARE_WITH_TIMEOUT(sortedNames(watch.playingApplications()),
                                  QStringList{QStringLiteral("High Tone")}, 5000);
        stop(high);
        stop(highAgain);
        QTRY_VERIFY_WITH_TIMEOUT(watch.playingApplications().isEmpty(), 5000);
        QVERIFY(changes.count() >= 3);
    }

    void promptChecksAgainAndLogs_data()
    {
        QTest::addColumn<bool>("server");
        QTest::newRow("sound server running") << true;
        QTest::newRow("no sound server") << false;
    }

    void promptChecksAgainAndLogs()
    {
        QFETCH(bool, server);
        std::optional<NoSoundServer> none;
        if (!server)
            none.emplace();
        SoundServerWatch watch;
        QTRY_VERIFY(watch.hasAnswered());
        StderrCapture log;
        const bool usable = QCoro::waitFor(watch.recheck());
        QCOMPARE(usable, server);
        const QString text = log.text();
        const QString flag = server ? QStringLiteral("true") : QStringLiteral("false");
        QVERIFY2(text.contains(QStringLiteral("请求系统音频访问：preflight=") + flag),
                 qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("系统音频访问请求 返回 ") + flag), qPrintable(text));
        if (server) {
            // The test daemon has two sinks, "speakers" and "headphones".
            QVERIFY2(text.contains(QStringLiteral("声音服务可用，输出设备数量 2")),
                     qPrintable(text));
        } else {
            QVERIFY2(text.contains(QStringLiteral("声音服务被拒或不可用: ")), qPrintable(text));
        }
    }
};

QTEST_GUILESS_MAIN(SoundServerWatchTest)
#include "SoundServerWatchTest.moc"
