#pragma once

#include "core/HotKeyBindings.h"

#include <QAbstractNativeEventFilter>
#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

class PortalShortcuts;

// The two system-wide shortcuts, asked for as Alt+Super+T and Alt+Super+H. On
// X11 they are key grabs on the root window; in a Wayland session (even when
// the windows go through XWayland, whose grabs see only its own windows' keys)
// the desktop portal's global shortcuts, where the desktop offers them; the
// portal may bind other keys, or none.
class HotKeyCenter : public QObject, public QAbstractNativeEventFilter
{
    Q_OBJECT
public:
    enum class Action : quint32
    {
        ToggleListening = 1,
        TogglePanel = 2
    };

    // 'TLK1', the first character in the most significant byte.
    static constexpr quint32 signature = 0x544C4B31;

    HotKeyCenter();
    ~HotKeyCenter() override;

    // The keys Tolkara asks for, as the windows name them.
    static QString requestedKeys(Action action);

    void registerDefaults(std::function<void()> toggleListening, std::function<void()> togglePanel);
    void unregisterAll();

    // The keys that work now: none for a key another client holds, on a
    // desktop without global shortcuts, or where the user declined them.
    HotKeyBindings& bindings() { return m_bindings; }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

    // Runs the action registered under id on the next turn of the main loop;
    // an id without an action does nothing.
    void dispatch(quint32 id);

private:
    struct Grab
    {
        std::uint8_t keycode;
        std::uint16_t modifiers;
        quint32 id;
    };

    // False when the key could not be grabbed.
    bool registerKey(Action action, std::uint32_t keysym, std::function<void()> handler);
    bool grabOnX11(Action action, std::uint32_t keysym);
    void bindThroughPortal();

    std::map<quint32, std::function<void()>> handlers;
    std::vector<Grab> grabs;
    bool filterInstalled = false;
    HotKeyBindings m_bindings;
    std::unique_ptr<PortalShortcuts> portal;
};
