#include "shell/DisplayPlatform.h"

#include <QTest>

class DisplayPlatformTest : public QObject
{
    Q_OBJECT
private slots:
    void choosesThePlatformFromTheSession_data()
    {
        QTest::addColumn<QStringList>("environment"); // NAME=value
        QTest::addColumn<QByteArray>("platform");     // empty: Qt's own choice

        const QString wayland = QStringLiteral("WAYLAND_DISPLAY=wayland-0");
        const QString waylandSession = QStringLiteral("XDG_SESSION_TYPE=wayland");
        const QString xwayland = QStringLiteral("DISPLAY=:0");
        QTest::newRow("X11 session")
            << QStringList{xwayland, "XDG_SESSION_TYPE=x11"} << QByteArray();
        QTest::newRow("nothing set") << QStringList{} << QByteArray();
        QTest::newRow("Wayland with XWayland")
            << QStringList{wayland, waylandSession, xwayland} << QByteArray("xcb");
        QTest::newRow("Wayland display only, with XWayland")
            << QStringList{wayland, xwayland} << QByteArray("xcb");
        QTest::newRow("Wayland session type only, with XWayland")
            << QStringList{waylandSession, xwayland} << QByteArray("xcb");
        QTest::newRow("Wayland without XWayland")
            << QStringList{wayland, waylandSession} << QByteArray("wayland");
        QTest::newRow("empty DISPLAY counts as none")
            << QStringList{wayland, waylandSession, "DISPLAY="} << QByteArray("wayland");
        QTest::newRow("Wayland session type without any display")
            << QStringList{waylandSession} << QByteArray();
        QTest::newRow("the user's platform wins")
            << QStringList{wayland, waylandSession, xwayland, "QT_QPA_PLATFORM=wayland"}
            << QByteArray();
        QTest::newRow("the user's platform wins without XWayland")
            << QStringList{wayland, waylandSession, "QT_QPA_PLATFORM=offscreen"} << QByteArray();
    }

    void choosesThePlatformFromTheSession()
    {
        QFETCH(QStringList, environment);
        QFETCH(QByteArray, platform);
        QProcessEnvironment env;
        for (const QString& entry : environment)
            env.insert(entry.section(QLatin1Char('='), 0, 0), entry.section(QLatin1Char('='), 1));
        QCOMPARE(DisplayPlatform::choose(env), platform);
    }
};

QTEST_GUILESS_MAIN(DisplayPlatformTest)

#include "DisplayPlatformTest.moc"
