#include "shell/HotKeyCenter.h"

#include "tests/shell/FakePortal.h"
#include "tests/support/RoundTrip.h"
#include "tests/support/StderrCapture.h"

#include <QGuiApplication>
#include <QTest>

#include <optional>

// The hot keys in a Wayland session, through a stand-in for the desktop portal.
class PortalShortcutsTest : public QObject
{
    Q_OBJECT
    HotKeyCenter hotKeys;
    int listening = 0;
    int panel = 0;

    void registerCounting()
    {
        listening = panel = 0;
        hotKeys.registerDefaults([this] { ++listening; }, [this] { ++panel; });
    }

    HotKeyBindings& bindings() { return hotKeys.bindings(); }

private slots:
    // Read at each registration; no compositor is needed.
    void initTestCase() { qputenv("WAYLAND_DISPLAY", "wayland-tolkara-test"); }
    void cleanup() { hotKeys.unregisterAll(); }

    void bindsOnceAndActivationsRunTheirActions()
    {
        FakePortal portal;
        registerCounting();
        // A second registration while the session is being made asks for no second one.
        registerCounting();
        QVERIFY(QTest::qWaitFor([&] { return portal.counts().binds == 1; }, 5000));
        QTRY_VERIFY(bindings().bothBound());
        QCOMPARE(portal.counts().sessions, 1u);

        QVERIFY(portal.activate(QStringLiteral("tolkara-2")));
        QTRY_COMPARE(panel, 1);
        QVERIFY(portal.activate(QStringLiteral("tolkara-1")));
        QTRY_COMPARE(listening, 1);
        QVERIFY(roundTrip());
        QCOMPARE(panel, 1);

        // A new session finds the shortcuts the desktop kept and binds nothing.
        hotKeys.unregisterAll();
        registerCounting();
        QVERIFY(QTest::qWaitFor([&] { return portal.counts().lists == 2; }, 5000));
        // The portal sent the list before it answered: it is handled after a round
        // trip, and a bind it asked for reaches the portal before the next count.
        QVERIFY(roundTrip());
        QCOMPARE(portal.counts().binds, 1u);
        QCOMPARE(portal.counts().sessions, 2u);
        QVERIFY(portal.activate(QStringLiteral("tolkara-1")));
        QTRY_COMPARE(listening, 1);
    }

    void afterUnregisterAllActivationsDoNothing()
    {
        FakePortal portal;
        registerCounting();
        QVERIFY(QTest::qWaitFor([&] { return portal.counts().binds == 1; }, 5000));
        hotKeys.unregisterAll();
        portal.activate(QStringLiteral("tolkara-1"));
        // Sent before the portal answered: handled after one round trip, the call it
        // queues after a second.
        QVERIFY(roundTrip());
        QVERIFY(roundTrip());
        QCOMPARE(listening, 0);
    }

    // The portal says which keys it bound, whatever was asked; the answer comes
    // later, and again from the list of a new session.
    void theKeysAreThoseThePortalDescribes_data()
    {
        QTest::addColumn<QStringList>("portalArguments");
        QTest::addColumn<QString>("toggleListening");
        QTest::addColumn<QString>("togglePanel");
        QTest::newRow("as asked") << QStringList() << "Alt+Meta+T"
                                  << "Alt+Meta+H";
        QTest::newRow("other keys")
            << QStringList{"--describe", "tolkara-1=Ctrl+Alt+L"} << "Ctrl+Alt+L"
            << "Alt+Meta+H";
        QTest::newRow("one without keys") << QStringList{"--describe", "tolkara-2="} << "Alt+Meta+T"
                                          << "";
    }

    void theKeysAreThoseThePortalDescribes()
    {
        QFETCH(QStringList, portalArguments);
        QFETCH(QString, toggleListening);
        QFETCH(QString, togglePanel);
        FakePortal portal(portalArguments);
        registerCounting();
        QVERIFY(bindings().noneBound());
        QTRY_COMPARE(bindings().toggleListening(), toggleListening);
        QCOMPARE(bindings().togglePanel(), togglePanel);

        hotKeys.unregisterAll();
        QVERIFY(bindings().noneBound());
        registerCounting();
        QTRY_COMPARE(bindings().toggleListening(), toggleListening);
        QCOMPARE(bindings().togglePanel(), togglePanel);
        QCOMPARE(portal.counts().binds, 1u);
    }

    void keysChangedInTheDesktopsSettingsAreFollowed()
    {
        FakePortal portal;
        registerCounting();
        QTRY_COMPARE(bindings().togglePanel(), QStringLiteral("Alt+Meta+H"));
        QVERIFY(portal.rebind(QStringLiteral("tolkara-2"), QStringLiteral("Ctrl+Shift+P")));
        QTRY_COMPARE(bindings().togglePanel(), QStringLiteral("Ctrl+Shift+P"));
        QCOMPARE(bindings().toggleListening(), QStringLiteral("Alt+Meta+T"));
        QVERIFY(portal.rebind(QStringLiteral("tolkara-1"), QString()));
        QTRY_COMPARE(bindings().toggleListening(), QString());
    }

    void withoutUsableShortcutsTheyAreUnavailable_data()
    {
        QTest::addColumn<bool>("portalRuns");
        QTest::addColumn<QString>("logged");
        QTest::newRow("no portal") << false << "不提供全局快捷键接口";
        QTest::newRow("binding declined") << true << "注册全局快捷键失败 status=1";
    }

    void withoutUsableShortcutsTheyAreUnavailable()
    {
        QFETCH(bool, portalRuns);
        QFETCH(QString, logged);
        std::optional<FakePortal> portal;
        if (portalRuns)
            portal.emplace(QStringList{QStringLiteral("--refuse")});
        StderrCapture log;
        registerCounting();
        // The refusal changes no key: none was bound before it.
        QTRY_VERIFY(log.textSoFar().contains(logged));
        QVERIFY2(log.text().contains(logged), qPrintable(log.text()));
        QVERIFY(bindings().noneBound());
    }
};

QTEST_MAIN(PortalShortcutsTest)

#include "PortalShortcutsTest.moc"
