#include "tests/shell/AppProcess.h"
#include "tests/shell/TestDesktop.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

using namespace TestDesktop;

namespace {

const QString panelTitle = QStringLiteral("Tolkara");
const QString sessionStarted = QStringLiteral("会话已开始");
const QString service = QStringLiteral("com.brisel.Tolkara");
const QString notRunning = QStringLiteral("Tolkara 没有在运行。");
const QString firstRunTitle = QStringLiteral("开始之前");
const QString settingsTitle = QStringLiteral("设置");

struct Outcome
{
    int status = -1; // -1: it did not end by itself
    QString out;
    QString err;
};

// Starts tolkara with one command, the way a script or a desktop shortcut runs it.
void startTolkara(QProcess& tolkara, const QStringList& arguments, bool withoutDisplay = false)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LANGUAGE"), QStringLiteral("zh_CN"));
    if (withoutDisplay) {
        // A window system plugin would abort here.
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    }
    env.remove(QStringLiteral("JOURNAL_STREAM"));
    tolkara.setProcessEnvironment(env);
    tolkara.start(QStringLiteral(TOLKARA_EXECUTABLE), arguments);
}

Outcome runTolkara(const QStringList& arguments, bool withoutDisplay = false)
{
    QProcess tolkara;
    startTolkara(tolkara, arguments, withoutDisplay);
    Outcome outcome;
    if (tolkara.waitForFinished(15000) && tolkara.exitStatus() == QProcess::NormalExit)
        outcome.status = tolkara.exitCode();
    else
        tolkara.kill();
    tolkara.waitForFinished(5000);
    outcome.out = QString::fromLocal8Bit(tolkara.readAllStandardOutput());
    outcome.err = QString::fromLocal8Bit(tolkara.readAllStandardError());
    return outcome;
}

bool instanceRunning()
{
    return QDBusConnection::sessionBus().interface()->isServiceRegistered(service);
}

// The test's sound server: pause (SIGSTOP) or resume (SIGCONT).
void pulseDaemon(const QString& action)
{
    QCOMPARE(QProcess::execute(qEnvironmentVariable("TOLKARA_SOURCE_DIR") +
                                   QStringLiteral("/tests/support/pulse-daemon"),
                               {action}),
             0);
}

// The running instance's answer when asked for its State property.
QDBusMessage askForState(int timeoutMs)
{
    QDBusMessage get = QDBusMessage::createMethodCall(
        service, QStringLiteral("/com/brisel/Tolkara"),
        QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get.setArguments({service, QStringLiteral("State")});
    return QDBusConnection::sessionBus().call(get, QDBus::Block, timeoutMs);
}

// The running instance's State property; empty without one.
QString state()
{
    return askForState(5000).arguments().value(0).value<QDBusVariant>().variant().toString();
}

// Stops the test's sound server (SIGSTOP) for as long as it lives.
class StoppedSoundServer
{
public:
    StoppedSoundServer() { pulseDaemon(QStringLiteral("pause")); }
    ~StoppedSoundServer() { pulseDaemon(QStringLiteral("resume")); }
};

bool waitForState(const QString& pattern, int timeoutMs = 20000)
{
    const QRegularExpression expected(QLatin1Char('^') + pattern + QLatin1Char('$'));
    return QTest::qWaitFor([&] { return expected.match(state()).hasMatch(); }, timeoutMs);
}

QString clipboard()
{
    QProcess xclip;
    xclip.start(QStringLiteral("xclip"),
                {QStringLiteral("-o"), QStringLiteral("-selection"), QStringLiteral("clipboard")});
    xclip.waitForFinished(5000);
    return QString::fromUtf8(xclip.readAllStandardOutput());
}

// Whether a player's stream has reached the sound server.
bool streamPlays()
{
    QProcess pactl;
    pactl.start(QStringLiteral("pactl"),
                {QStringLiteral("list"), QStringLiteral("short"), QStringLiteral("sink-inputs")});
    pactl.waitForFinished(5000);
    return !pactl.readAllStandardOutput().trimmed().isEmpty();
}

// count Toggle calls sent at once, then every answer awaited.
void burstOfToggles(int count)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    const QDBusMessage toggle = QDBusMessage::createMethodCall(
        service, QStringLiteral("/com/brisel/Tolkara"), service, QStringLiteral("Toggle"));
    QList<QDBusPendingCall> calls;
    for (int n = 0; n < count; ++n)
        calls << bus.asyncCall(toggle, 60000);
    for (const QDBusPendingCall& call : calls)
        QVERIFY(QTest::qWaitFor([&] { return call.isFinished(); }, 60000));
}

// The resident memory of process pid.
qint64 residentKiB(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

} // namespace

class CommandLineLaunchTest : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        // The previous test's instance has let go of the bus name.
        QVERIFY(QTest::qWaitFor([] { return !instanceRunning(); }, 10000));
    }

    void commandsDriveTheRunningInstance_data()
    {
        QTest::addColumn<QString>("before"); // reached with the hot keys
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("after"); // the state, a pattern
        QTest::addColumn<int>("panels");
        QTest::newRow("idle, toggle") << "idle"
                                      << "--toggle"
                                      << "preparing|running" << 1;
        QTest::newRow("listening, toggle") << "listening"
                                           << "--toggle"
                                           << "paused" << 1;
        QTest::newRow("paused, toggle") << "paused"
                                        << "--toggle"
                                        << "preparing|running" << 1;
        QTest::newRow("listening, stop") << "listening"
                                         << "--stop"
                                         << "idle" << 1;
        QTest::newRow("idle, stop") << "idle"
                                    << "--stop"
                                    << "idle" << 1;
        QTest::newRow("panel shown, toggle-panel") << "idle"
                                                   << "--toggle-panel"
                                                   << "idle" << 0;
        QTest::newRow("panel hidden, toggle-panel") << "panel hidden"
                                                    << "--toggle-panel"
                                                    << "idle" << 1;
        QTest::newRow("listening, toggle-panel") << "listening"
                                                 << "--toggle-panel"
                                                 << "running" << 0;
    }

    void commandsDriveTheRunningInstance()
    {
        QFETCH(QString, before);
        QFETCH(QString, command);
        QFETCH(QString, after);
        QFETCH(int, panels);
        AppProcess app;
        app.start();
        QVERIFY2(waitForWindows(panelTitle, 1), qPrintable(app.log()));
        QVERIFY2(waitForState(QStringLiteral("idle")), qPrintable(app.log()));
        if (before == QLatin1String("listening") || before == QLatin1String("paused")) {
            pressKey(QStringLiteral("alt+super+t"));
            QVERIFY2(waitForState(QStringLiteral("running")), qPrintable(app.log()));
        }
        if (before == QLatin1String("paused")) {
            pressKey(QStringLiteral("alt+super+t"));
            QVERIFY2(waitForState(QStringLiteral("paused")), qPrintable(app.log()));
        }
        if (before == QLatin1String("panel hidden")) {
            pressKey(QStringLiteral("alt+super+h"));
            QVERIFY2(waitForWindows(panelTitle, 0), qPrintable(app.log()));
        }

        const Outcome outcome = runTolkara({command});
        QVERIFY2(outcome.status == 0, qPrintable(outcome.err));
        QVERIFY2(waitForState(after), qPrintable(state() + QLatin1Char('\n') + app.log()));
        QVERIFY2(waitForWindows(panelTitle, panels), qPrintable(app.log()));
        QCOMPARE(app.process.state(), QProcess::Running);
    }

    void copyTranscriptPutsTheTranscriptOnTheClipboard()
    {
        AppProcess app({QStringLiteral("--autostart")});
        app.start();
        QVERIFY2(app.waitForLog(sessionStarted, 20000), qPrintable(app.log()));
        const Outcome empty = runTolkara({QStringLiteral("--copy-transcript")});
        QCOMPARE(empty.status, 1);
        QCOMPARE(empty.err.trimmed(), QStringLiteral("本场还没有可复制的记录。"));

        playSpeech(app.home.path(),
                   QStringLiteral("Hello and welcome. Tell me about your last project."));
        // The line is settled a short silence after the speech.
        QVERIFY2(QTest::qWaitFor(
                     [] { return runTolkara({QStringLiteral("--copy-transcript")}).status == 0; },
                     20000),
                 qPrintable(app.log()));
        const QString copied = clipboard();
        QVERIFY2(copied.startsWith(QStringLiteral("[00:")) && copied.size() > 10,
                 qPrintable(copied));
    }

    void quitStopsTheSessionAndEndsTheProcess()
    {
        AppProcess app({QStringLiteral("--autostart")});
        app.start();
        QVERIFY2(app.waitForLog(sessionStarted, 20000), qPrintable(app.log()));
        const Outcome outcome = runTolkara({QStringLiteral("--quit")});
        QVERIFY2(outcome.status == 0, qPrintable(outcome.err));
        QVERIFY(app.waitForExit());
        QCOMPARE(app.process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(app.process.exitCode(), 0);
        QVERIFY2(app.log().contains(QStringLiteral("会话已结束")), qPrintable(app.log()));
    }

    void withoutARunningInstance_data()
    {
        QTest::addColumn<QString>("argument");
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("onStandardError");
        QTest::addColumn<QStringList>("texts");
        for (const char* command : {"--toggle-panel", "--stop", "--copy-transcript", "--quit"})
            QTest::newRow(command) << command << 1 << true << QStringList{notRunning};
        QTest::newRow("unknown option")
            << "--bogus" << 2 << true
            << QStringList{"无法识别的选项：--bogus", "用 tolkara --help 查看所有选项。"};
        QTest::newRow("help") << "--help" << 0 << false
                              << QStringList{"--autostart", "--toggle ",         "--toggle-panel",
                                             "--stop",      "--copy-transcript", "--quit",
                                             "Alt+Super+T", "桌面可能绑定别的键"};
    }

    void withoutARunningInstance()
    {
        QFETCH(QString, argument);
        QFETCH(int, status);
        QFETCH(bool, onStandardError);
        QFETCH(QStringList, texts);
        const Outcome outcome = runTolkara({argument});
        QCOMPARE(outcome.status, status);
        const QString printed = onStandardError ? outcome.err : outcome.out;
        for (const QString& text : texts)
            QVERIFY2(printed.contains(text), qPrintable(printed));
        QVERIFY2((onStandardError ? outcome.out : outcome.err).isEmpty(),
                 qPrintable(outcome.out + outcome.err));
        // Nothing was started.
        QVERIFY(!instanceRunning());
        QCOMPARE(visibleWindows(panelTitle), 0);
    }

    void answersWithoutADisplay_data()
    {
        QTest::addColumn<QString>("argument");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("text");
        QTest::newRow("help") << "--help" << 0 << "--toggle-panel";
        QTest::newRow("unknown option") << "--bogus" << 2 << "无法识别的选项：--bogus";
    }

    void answersWithoutADisplay()
    {
        QFETCH(QString, argument);
        QFETCH(int, status);
        QFETCH(QString, text);
        const Outcome outcome = runTolkara({argument}, true);
        QCOMPARE(outcome.status, status);
        QVERIFY2((outcome.out + outcome.err).contains(text), qPrintable(outcome.out + outcome.err));
    }

    void toggleWithoutARunningInstanceStartsOneThatListens()
    {
        AppProcess app({QStringLiteral("--toggle")});
        app.start();
        QVERIFY2(app.waitForLog(QStringLiteral("--toggle：自动开始会话")), qPrintable(app.log()));
        QVERIFY2(app.waitForLog(sessionStarted, 20000), qPrintable(app.log()));
        QVERIFY2(waitForState(QStringLiteral("running")), qPrintable(app.log()));
        // The next one toggles this instance.
        QCOMPARE(runTolkara({QStringLiteral("--toggle")}).status, 0);
        QVERIFY2(waitForState(QStringLiteral("paused")), qPrintable(app.log()));
    }

    // A burst of calls is as many toggles of one session: no second session,
    // no second transcript, and the memory they took is given back.
    void aBurstOfTogglesIsOneSession()
    {
        AppProcess app({QStringLiteral("--autostart")});
        app.writeSettings(QStringLiteral("saveTranscripts=true"));
        app.start();
        QVERIFY2(app.waitForLog(sessionStarted, 20000), qPrintable(app.log()));
        playSpeech(app.home.path(),
                   QStringLiteral("Hello and welcome. Tell me about your last project."));
        const QDir sessions(app.sessionsFolder());
        const QStringList transcript = {QStringLiteral("*.md")};
        QVERIFY2(QTest::qWaitFor([&] { return sessions.entryList(transcript).size() == 1; }, 20000),
                 qPrintable(app.log()));
        const QStringList file = sessions.entryList(transcript);

        // What pausing and resuming take for good (the sound server's client
        // library, threads) is taken before the figure to compare with.
        burstOfToggles(20);
        QVERIFY2(waitForState(QStringLiteral("running")), qPrintable(app.log()));
        const qint64 before = residentKiB(app.process.processId());

        burstOfToggles(5000);
        QVERIFY2(waitForState(QStringLiteral("running")), qPrintable(state() + app.log()));
        const qint64 after = residentKiB(app.process.processId());
        qInfo("resident: %lld KiB before the burst, %lld KiB after", before, after);

        QCOMPARE(app.log().count(sessionStarted), 1);
        QVERIFY2(!app.log().contains(QStringLiteral("会话已结束")), qPrintable(app.log()));
        QCOMPARE(sessions.entryList(transcript), file);
        QVERIFY2(after - before < 8 * 1024,
                 qPrintable(QStringLiteral("%1 KiB before, %2 KiB after").arg(before).arg(after)));
        QCOMPARE(app.process.state(), QProcess::Running);
    }

    // A sound server that stops answering while the output plays: within a
    // few seconds the session says it waits for it, never that it is paused,
    // and listens again once the server is back.
    void aFrozenSoundServerIsWaitedFor()
    {
        AppProcess app({QStringLiteral("--autostart")});
        app.start();
        QVERIFY2(waitForState(QStringLiteral("running")), qPrintable(app.log()));
        // Silence, played as a call plays it, keeps the output awake.
        QProcess player;
        player.setStandardInputFile(QStringLiteral("/dev/zero"));
        player.start(QStringLiteral("pacat"), {QStringLiteral("--playback")});
        QVERIFY(QTest::qWaitFor(streamPlays, 10000));

        QStringList seen;
        const auto watch = [&](const QString& until, int timeoutMs) {
            return QTest::qWaitFor(
                [&] {
                    const QString now = state();
                    if (seen.isEmpty() || seen.last() != now)
                        seen << now;
                    return now == until;
                },
                timeoutMs);
        };
        QElapsedTimer frozen;
        pulseDaemon(QStringLiteral("pause"));
        frozen.start();
        QVERIFY2(watch(QStringLiteral("waiting"), 8000), qPrintable(seen.join(u' ') + app.log()));
        QVERIFY2(frozen.elapsed() < 6000, qPrintable(QString::number(frozen.elapsed())));
        // Past the watchdog's rebuild and the next two attempts, each refused.
        QVERIFY2(app.waitForLog(QStringLiteral("第 3 次尝试重建音频采集"), 30000),
                 qPrintable(app.log()));
        QCOMPARE(state(), QStringLiteral("waiting"));
        pulseDaemon(QStringLiteral("resume"));
        QVERIFY2(watch(QStringLiteral("running"), 15000), qPrintable(seen.join(u' ') + app.log()));
        QCOMPARE(seen, QStringList({QStringLiteral("running"), QStringLiteral("waiting"),
                                    QStringLiteral("running")}));
        player.kill();
        player.waitForFinished();
    }

    // A stopped sound server holds nothing up on the main thread: launched
    // by --toggle meanwhile, the application answers every call within a
    // second while it finds out, shows the first-run window, opens its tray
    // menu and the settings window from it, and takes the next --toggle.
    void answersWhileTheSoundServerIsStopped()
    {
        const StoppedSoundServer stopped;
        int late = 0;
        const auto ask = [&late] {
            if (askForState(1000).type() != QDBusMessage::ReplyMessage)
                ++late;
        };
        AppProcess app({QStringLiteral("--toggle")});
        app.start();
        QVERIFY2(QTest::qWaitFor(instanceRunning, 10000), qPrintable(app.log()));
        QVERIFY2(QTest::qWaitFor(
                     [&] {
                         ask();
                         return visibleWindows(firstRunTitle) == 1;
                     },
                     20000),
                 qPrintable(app.log()));
        QVERIFY2(app.log().contains(QStringLiteral("系统音频=false")), qPrintable(app.log()));

        openTrayMenu(app.process.processId());
        // "设置…" is third from the bottom, above "权限与首次设置…" and "退出".
        for (int up = 0; up < 3; ++up)
            pressKey(QStringLiteral("Up"));
        pressKey(QStringLiteral("Return"));
        QVERIFY2(QTest::qWaitFor(
                     [&] {
                         ask();
                         return visibleWindows(settingsTitle) == 1;
                     },
                     10000),
                 qPrintable(app.log()));

        QProcess toggle;
        startTolkara(toggle, {QStringLiteral("--toggle")});
        QVERIFY(QTest::qWaitFor(
            [&] {
                ask();
                return toggle.state() == QProcess::NotRunning;
            },
            15000));
        QCOMPARE(toggle.exitCode(), 0);
        ask();
        QCOMPARE(late, 0);
        QCOMPARE(app.process.state(), QProcess::Running);
    }

    void interfaceIsIntrospectable()
    {
        AppProcess app;
        app.start();
        QVERIFY2(waitForState(QStringLiteral("idle")), qPrintable(app.log()));
        QProcess gdbus;
        gdbus.start(QStringLiteral("gdbus"),
                    {QStringLiteral("introspect"), QStringLiteral("--session"),
                     QStringLiteral("--dest"), service, QStringLiteral("--object-path"),
                     QStringLiteral("/com/brisel/Tolkara")});
        QVERIFY(gdbus.waitForFinished(10000));
        QCOMPARE(gdbus.exitCode(), 0);
        const QString xml = QString::fromUtf8(gdbus.readAllStandardOutput());
        const qsizetype start = xml.indexOf(QStringLiteral("interface com.brisel.Tolkara {"));
        QVERIFY2(start >= 0, qPrintable(xml));
        const QString ours = xml.mid(start, xml.indexOf(QStringLiteral("};"), start) - start);
        for (const char* member : {"Toggle();", "TogglePanel();", "ShowPanel();", "Stop();",
                                   "CopyTranscript();", "Quit();", "readonly s State = 'idle';"})
            QVERIFY2(ours.contains(QLatin1String(member)), qPrintable(ours));
    }
};

QTEST_GUILESS_MAIN(CommandLineLaunchTest)
#include "CommandLineLaunchTest.moc"
