#include "shell/HotKeyCenter.h"

#include "core/Log.h"
#include "shell/DisplayPlatform.h"
#include "shell/PortalShortcuts.h"

#include <QGuiApplication>
#include <QMetaObject>
#include <QProcessEnvironment>

#include <X11/keysym.h>
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

namespace {

constexpr std::uint16_t alt = XCB_MOD_MASK_1;
constexpr std::uint16_t super = XCB_MOD_MASK_4;
constexpr std::uint16_t numLock = XCB_MOD_MASK_2;
constexpr std::uint16_t capsLock = XCB_MOD_MASK_LOCK;
// A grab matches the modifier state exactly, so every lock combination needs its own.
constexpr std::uint16_t lockVariants[] = {0, numLock, capsLock, numLock | capsLock};

xcb_connection_t* x11Connection()
{
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

bool inWaylandSession()
{
    return DisplayPlatform::isWaylandSession(QProcessEnvironment::systemEnvironment());
}

xcb_connection_t* grabConnection()
{
    return inWaylandSession() ? nullptr : x11Connection();
}

xcb_window_t rootWindow(xcb_connection_t* connection)
{
    return xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
}

} // namespace

HotKeyCenter::HotKeyCenter() = default;

HotKeyCenter::~HotKeyCenter() = default;

QString HotKeyCenter::requestedKeys(Action action)
{
    return action == Action::ToggleListening ? QStringLiteral("Alt+Super+T")
                                             : QStringLiteral("Alt+Super+H");
}

void HotKeyCenter::registerDefaults(std::function<void()> toggleListening,
                                    std::function<void()> togglePanel)
{
    xcb_connection_t* connection = grabConnection();
    if (!filterInstalled && connection) {
        qGuiApp->installNativeEventFilter(this);
        filterInstalled = true;
    }
    const bool listening = registerKey(Action::ToggleListening, XK_t, std::move(toggleListening));
    const bool panel = registerKey(Action::TogglePanel, XK_h, std::move(togglePanel));
    if (connection)
        m_bindings.set(listening ? requestedKeys(Action::ToggleListening) : QString(),
                       panel ? requestedKeys(Action::TogglePanel) : QString());
    else if (inWaylandSession())
        bindThroughPortal();
    else
        m_bindings.set({}, {});
}

void HotKeyCenter::bindThroughPortal()
{
    if (!portal) {
        portal = std::make_unique<PortalShortcuts>();
        connect(portal.get(), &PortalShortcuts::activated, this, &HotKeyCenter::dispatch);
        connect(portal.get(), &PortalShortcuts::triggersChanged, this, [this] {
            m_bindings.set(portal->trigger(quint32(Action::ToggleListening)),
                           portal->trigger(quint32(Action::TogglePanel)));
        });
    }
    if (!portal->isOffered()) {
        Log::error(Log::ui(), "全局快捷键未注册：桌面 %s 不提供全局快捷键接口",
                   QGuiApplication::platformName());
        m_bindings.set({}, {});
        return;
    }
    portal->bind(
        {{quint32(Action::ToggleListening), QStringLiteral("ALT+LOGO+t"), tr("开始/暂停")},
         {quint32(Action::TogglePanel), QStringLiteral("ALT+LOGO+h"), tr("显示/隐藏字幕窗")}});
}

bool HotKeyCenter::registerKey(Action action, std::uint32_t keysym, std::function<void()> handler)
{
    // The action is kept even when the grab fails, as the menu offers the same actions.
    handlers[quint32(action)] = std::move(handler);
    return !grabConnection() || grabOnX11(action, keysym);
}

bool HotKeyCenter::grabOnX11(Action action, std::uint32_t keysym)
{
    xcb_connection_t* connection = x11Connection();
    const xcb_window_t root = rootWindow(connection);
    xcb_key_symbols_t* symbols = xcb_key_symbols_alloc(connection);
    xcb_keycode_t* keycodes = xcb_key_symbols_get_keycode(symbols, keysym);
    xcb_key_symbols_free(symbols);
    if (!keycodes || *keycodes == XCB_NO_SYMBOL) {
        free(keycodes);
        Log::error(Log::ui(), "注册全局快捷键失败 status=%d", 0);
        return false;
    }

    int refused = 0;
    for (const xcb_keycode_t* code = keycodes; *code != XCB_NO_SYMBOL; ++code) {
        for (const std::uint16_t lock : lockVariants) {
            const std::uint16_t modifiers = alt | super | lock;
            xcb_void_cookie_t cookie = xcb_grab_key_checked(
                connection, 1, root, modifiers, *code, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
            if (xcb_generic_error_t* error = xcb_request_check(connection, cookie)) {
                if (!refused)
                    refused = error->error_code;
                free(error);
                continue;
            }
            grabs.push_back({*code, modifiers, quint32(action)});
        }
    }
    free(keycodes);
    if (refused)
        Log::error(Log::ui(), "注册全局快捷键失败 status=%d", refused);
    return refused == 0;
}

void HotKeyCenter::unregisterAll()
{
    if (xcb_connection_t* connection = grabConnection()) {
        const xcb_window_t root = rootWindow(connection);
        for (const Grab& grab : grabs)
            xcb_ungrab_key(connection, grab.keycode, root, grab.modifiers);
        xcb_flush(connection);
    }
    grabs.clear();
    handlers.clear();
    if (portal)
        portal->unbind();
    m_bindings.set({}, {});
}

bool HotKeyCenter::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*)
{
    if (eventType != "xcb_generic_event_t")
        return false;
    auto* event = static_cast<xcb_generic_event_t*>(message);
    if ((event->response_type & 0x7f) != XCB_KEY_PRESS)
        return false;
    auto* press = reinterpret_cast<xcb_key_press_event_t*>(event);
    const std::uint16_t modifiers = press->state & (alt | super | numLock | capsLock);
    for (const Grab& grab : grabs) {
        if (grab.keycode == press->detail && grab.modifiers == modifiers) {
            dispatch(grab.id);
            return true;
        }
    }
    return false;
}

void HotKeyCenter::dispatch(quint32 id)
{
    // Looked up when the call runs: a press queued before unregisterAll() finds nothing.
    QMetaObject::invokeMethod(
        this,
        [this, id] {
            const auto found = handlers.find(id);
            if (found != handlers.end() && found->second)
                found->second();
        },
        Qt::QueuedConnection);
}
