#include "tests/shell/AppProcess.h"
#include "tests/shell/FakePortal.h"

#include <QColor>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QImage>
#include <QProcess>
#include <QTest>

#include <optional>

namespace {

const QString sessionStarted = QStringLiteral("会话已开始");

QString output(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(5000);
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

// The caption panel's X11 window id on the XWayland display, or empty.
QString panelWindow()
{
    return output(QStringLiteral("xdotool"),
                  {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                   QStringLiteral("--name"), QStringLiteral("^Tolkara$")})
        .section(QLatin1Char('\n'), 0, 0);
}

} // namespace

// Tolkara in a Wayland session: a headless weston with its XWayland.
class WaylandSessionTest : public QObject
{
    Q_OBJECT
private slots:
    void panelRunsThroughXWayland()
    {
        QVERIFY(qEnvironmentVariableIsSet("WAYLAND_DISPLAY"));
        QVERIFY(!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"));
        AppProcess app;
        app.start();
        QString window;
        QVERIFY2(QTest::qWaitFor(
                     [&] {
                         window = panelWindow();
                         return !window.isEmpty();
                     },
                     15000),
                 qPrintable(app.log()));

        // An X11 window on XWayland, with the panel's hints. Weston's X11 window
        // manager rewrites _NET_WM_STATE and _NET_WM_DESKTOP when it maps a window
        // (measured: empty and 0), so the states themselves are read back under
        // Xvfb (ui_panel_window); the class shows they were applied here too.
        const QString hints = output(QStringLiteral("xprop"),
                                     {QStringLiteral("-id"), window, QStringLiteral("WM_CLASS")});
        QVERIFY2(hints.contains(QStringLiteral("\"tolkara-captions\", \"tolkara-captions\"")),
                 qPrintable(hints));

        // The launch hint, in yellow on the dark card. A rootless XWayland has no
        // root window image: the screenshot is taken of the panel's window.
        const QString screenshot = app.home.filePath(QStringLiteral("wayland-panel.png"));
        QVERIFY(QTest::qWaitFor(
            [&] {
                return QProcess::execute(QStringLiteral("import"),
                                         {QStringLiteral("-window"), window, screenshot}) == 0;
            },
            5000));
        const QString folder = qEnvironmentVariable("TOLKARA_SCREENSHOT_DIR");
        if (!folder.isEmpty())
            QFile::copy(screenshot, folder + QStringLiteral("/wayland-panel.png"));
        const QImage image(screenshot);
        QCOMPARE(image.size(), QSize(780, 240));
        int yellow = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor colour = image.pixelColor(x, y);
                yellow += colour.red() > 180 && colour.green() > 140 && colour.blue() < 80;
            }
        QVERIFY2(yellow > 200, qPrintable(QString::number(yellow)));

        app.signal(SIGTERM);
        QVERIFY(app.waitForExit());
        QCOMPARE(app.process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(app.process.exitCode(), 0);
    }

    void withoutXWaylandRunsAsAWaylandClient()
    {
        QProcessEnvironment env;
        env.insert(QStringLiteral("DISPLAY"), QString());
        // Qt 6.4's Wayland text input dereferences the seat, and the headless
        // compositor has none; a desktop always has one.
        env.insert(QStringLiteral("QT_IM_MODULE"), QStringLiteral("compose"));
        AppProcess app({}, env);
        app.start();
        // The hot-key line names the platform in use.
        QVERIFY2(app.waitForLog(QStringLiteral("桌面 wayland 不提供全局快捷键接口")),
                 qPrintable(app.log()));
        QVERIFY2(app.waitForLog(QStringLiteral("应用启动")), qPrintable(app.log()));
        QVERIFY(panelWindow().isEmpty());
        // Still there once its panel is up: it answers a call queued behind the launch.
        QVERIFY2(
            QTest::qWaitFor(
                [] {
                    QDBusMessage get = QDBusMessage::createMethodCall(
                        QStringLiteral("com.brisel.Tolkara"), QStringLiteral("/com/brisel/Tolkara"),
                        QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
                    get << QStringLiteral("com.brisel.Tolkara") << QStringLiteral("State");
                    return QDBusConnection::sessionBus().call(get).type() ==
                           QDBusMessage::ReplyMessage;
                },
                10000),
            qPrintable(app.log()));
        app.signal(SIGTERM);
        QVERIFY(app.waitForExit());
        QCOMPARE(app.process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(app.process.exitCode(), 0);
    }

    void portalShortcutsAreBoundOnceAndToggleTheSession()
    {
        FakePortal portal;
        AppProcess app;
        app.start();
        QVERIFY2(
            QTest::qWaitFor(
                [&] { return portal.counts().binds == 1 && portal.counts().lists == 1; }, 15000),
            qPrintable(app.log()));
        QVERIFY(portal.activate(QStringLiteral("tolkara-1")));
        QVERIFY2(app.waitForLog(sessionStarted, 20000), qPrintable(app.log()));
        app.signal(SIGTERM);
        QVERIFY(app.waitForExit());

        // The desktop remembers the binding: the next start lists it and asks nothing.
        AppProcess again;
        again.start();
        QVERIFY2(QTest::qWaitFor([&] { return portal.counts().lists == 2; }, 15000),
                 qPrintable(again.log()));
        QVERIFY2(QTest::qWaitFor([&] { return !panelWindow().isEmpty(); }, 15000),
                 qPrintable(again.log()));
        QCOMPARE(portal.counts().binds, 1u);
        QVERIFY(portal.activate(QStringLiteral("tolkara-1")));
        QVERIFY2(again.waitForLog(sessionStarted, 20000), qPrintable(again.log()));
    }

    void withoutUsableShortcutsTheLogSaysWhy_data()
    {
        QTest::addColumn<bool>("portalRuns");
        QTest::addColumn<QString>("logged");
        QTest::newRow("no portal") << false << "不提供全局快捷键接口";
        QTest::newRow("binding declined") << true << "注册全局快捷键失败 status=1";
    }

    void withoutUsableShortcutsTheLogSaysWhy()
    {
        QFETCH(bool, portalRuns);
        QFETCH(QString, logged);
        std::optional<FakePortal> portal;
        if (portalRuns)
            portal.emplace(QStringList{QStringLiteral("--refuse")});
        AppProcess app;
        app.start();
        QVERIFY2(app.waitForLog(logged, 15000), qPrintable(app.log()));
    }
};

QTEST_GUILESS_MAIN(WaylandSessionTest)

#include "WaylandSessionTest.moc"
