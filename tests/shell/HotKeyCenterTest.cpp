#include "shell/HotKeyCenter.h"

#include "tests/support/RoundTrip.h"
#include "tests/support/StderrCapture.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>
#include <QWindow>

#include <X11/keysym.h>
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

namespace {

void xdotool(const QStringList& arguments)
{
    QProcess process;
    process.start(QStringLiteral("xdotool"), arguments);
    QVERIFY(process.waitForFinished(5000));
    QCOMPARE(process.exitCode(), 0);
}

void pressKey(const QString& combination)
{
    xdotool({QStringLiteral("key"), combination});
}

// The lock modifiers as the server sees them.
std::uint16_t lockState()
{
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    xcb_query_pointer_reply_t* reply =
        xcb_query_pointer_reply(connection, xcb_query_pointer(connection, root), nullptr);
    const std::uint16_t mask = reply ? reply->mask : 0;
    free(reply);
    xcb_disconnect(connection);
    return mask & (XCB_MOD_MASK_2 | XCB_MOD_MASK_LOCK);
}

bool numLockOn()
{
    return lockState() & XCB_MOD_MASK_2;
}

// A second X client holding Alt+Super+T on the root window.
class OtherClient
{
public:
    OtherClient()
    {
        connection = xcb_connect(nullptr, nullptr);
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
        xcb_key_symbols_t* symbols = xcb_key_symbols_alloc(connection);
        xcb_keycode_t* codes = xcb_key_symbols_get_keycode(symbols, XK_t);
        xcb_key_symbols_free(symbols);
        for (int locks :
             {0, int(XCB_MOD_MASK_2), int(XCB_MOD_MASK_LOCK), XCB_MOD_MASK_2 | XCB_MOD_MASK_LOCK})
            xcb_grab_key(connection, 1, root, XCB_MOD_MASK_1 | XCB_MOD_MASK_4 | locks, codes[0],
                         XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
        free(codes);
        xcb_aux_sync();
    }
    // The server drops a closed client's grabs only when it gets to the close, which may be
    // after the next client's grab; an ungrab with a round trip is done when it returns.
    ~OtherClient()
    {
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
        xcb_ungrab_key(connection, XCB_GRAB_ANY, root, XCB_MOD_MASK_ANY);
        xcb_aux_sync();
        xcb_disconnect(connection);
    }

private:
    void xcb_aux_sync()
    {
        free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
    }
    xcb_connection_t* connection;
};

// A focused window of this client that counts F12 presses. The server sends
// this client its key events in the order they were typed, so one typed after
// the keys under test arrives after whatever those brought.
class KeyMarker : public QWindow
{
public:
    int presses = 0;

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        if (event->key() == Qt::Key_F12)
            ++presses;
    }
};

} // namespace

class HotKeyCenterTest : public QObject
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

    // Returns once the keys pressed so far have reached this client and the
    // actions they queued have run.
    void awaitEarlierKeys()
    {
        const int before = marker.presses;
        pressKey(QStringLiteral("F12"));
        QTRY_COMPARE(marker.presses, before + 1);
        QVERIFY(roundTrip());
    }

    KeyMarker marker;

private slots:
    void initTestCase()
    {
        marker.resize(40, 40);
        marker.show();
        QVERIFY(QTest::qWaitForWindowExposed(&marker));
        marker.requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(&marker));
    }

    void cleanup() { hotKeys.unregisterAll(); }

    void eachKeyRunsItsActionOncePerPress_data()
    {
        QTest::addColumn<bool>("numLock");
        QTest::newRow("NumLock off") << false;
        QTest::newRow("NumLock on") << true;
    }

    void eachKeyRunsItsActionOncePerPress()
    {
        QFETCH(bool, numLock);
        if (numLockOn() != numLock)
            pressKey(QStringLiteral("Num_Lock"));
        QCOMPARE(numLockOn(), numLock);

        registerCounting();
        QCOMPARE(hotKeys.bindings().toggleListening(), QStringLiteral("Alt+Super+T"));
        QCOMPARE(hotKeys.bindings().togglePanel(), QStringLiteral("Alt+Super+H"));
        pressKey(QStringLiteral("alt+super+t"));
        QTRY_COMPARE(listening, 1);
        pressKey(QStringLiteral("alt+super+h"));
        pressKey(QStringLiteral("alt+super+h"));
        QTRY_COMPARE(panel, 2);
        awaitEarlierKeys();
        QCOMPARE(listening, 1);

        if (numLock)
            pressKey(QStringLiteral("Num_Lock"));
    }

    void capsLockVariantIsGrabbedToo()
    {
        registerCounting();
        pressKey(QStringLiteral("Caps_Lock"));
        QCOMPARE(lockState(), std::uint16_t(XCB_MOD_MASK_LOCK));
        pressKey(QStringLiteral("alt+super+t"));
        pressKey(QStringLiteral("Caps_Lock"));
        QTRY_COMPARE(listening, 1);
    }

    void otherKeysAndPlainLettersAreLeftAlone()
    {
        registerCounting();
        pressKey(QStringLiteral("t"));
        pressKey(QStringLiteral("alt+t"));
        pressKey(QStringLiteral("super+h"));
        awaitEarlierKeys();
        QCOMPARE(listening, 0);
        QCOMPARE(panel, 0);
    }

    void keyHeldByAnotherClientIsLoggedAndTheOtherStillWorks()
    {
        OtherClient other;
        StderrCapture log;
        registerCounting();
        // BadAccess is X error 10.
        QVERIFY2(log.text().contains(QStringLiteral("注册全局快捷键失败 status=10")),
                 qPrintable(log.text()));
        // The windows then name the command to bind instead.
        QCOMPARE(hotKeys.bindings().toggleListening(), QString());
        QCOMPARE(hotKeys.bindings().togglePanel(), QStringLiteral("Alt+Super+H"));
        pressKey(QStringLiteral("alt+super+h"));
        QTRY_COMPARE(panel, 1);
        pressKey(QStringLiteral("alt+super+t"));
        awaitEarlierKeys();
        QCOMPARE(listening, 0);
    }

    void bindingsFollowTheGrabs()
    {
        {
            OtherClient other;
            registerCounting();
            QVERIFY(!hotKeys.bindings().bothBound());
        }
        hotKeys.unregisterAll();
        QVERIFY(hotKeys.bindings().noneBound());
        QSignalSpy changes(&hotKeys.bindings(), &HotKeyBindings::changed);
        registerCounting();
        QVERIFY(hotKeys.bindings().bothBound());
        QCOMPARE(changes.size(), 1);
    }

    void afterUnregisterAllNothingRuns()
    {
        registerCounting();
        hotKeys.unregisterAll();
        pressKey(QStringLiteral("alt+super+t"));
        pressKey(QStringLiteral("alt+super+h"));
        awaitEarlierKeys();
        QCOMPARE(listening, 0);
        QCOMPARE(panel, 0);
    }

    void pressQueuedBeforeUnregisterFindsNoHandler()
    {
        registerCounting();
        hotKeys.dispatch(quint32(HotKeyCenter::Action::ToggleListening));
        hotKeys.unregisterAll();
        QVERIFY(roundTrip());
        QCOMPARE(listening, 0);
    }

    void registeringAgainKeepsOneFilterAndOnePressPerAction()
    {
        registerCounting();
        hotKeys.unregisterAll();
        registerCounting();
        pressKey(QStringLiteral("alt+super+t"));
        QTRY_COMPARE(listening, 1);
        awaitEarlierKeys();
        QCOMPARE(listening, 1);
    }

    void signatureIsTheFourCharacterCode()
    {
        QCOMPARE(HotKeyCenter::signature,
                 quint32('T') << 24 | quint32('L') << 16 | quint32('K') << 8 | quint32('1'));
    }
};

QTEST_MAIN(HotKeyCenterTest)
#include "HotKeyCenterTest.moc"
