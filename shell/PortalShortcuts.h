#pragma once

#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QObject>
#include <QString>
#include <QVariantMap>

#include <map>
#include <vector>

// Global shortcuts through the xdg-desktop-portal GlobalShortcuts interface,
// for Wayland desktops whose portal offers it. The desktop keeps what the
// user bound for Tolkara, so shortcuts it already lists are not bound again:
// the user is asked once, not at every start. The user picks the keys, so
// each shortcut's trigger is the portal's own description of them.
class PortalShortcuts : public QObject
{
    Q_OBJECT
public:
    struct Shortcut
    {
        quint32 id;
        QString trigger; // as the portal writes triggers, such as «ALT+LOGO+t»
        QString description;
    };

    // Whether the session bus has a portal that offers global shortcuts.
    bool isOffered() const;
    // One portal session per bind; a bind while one is open reuses it.
    void bind(std::vector<Shortcut> shortcuts);
    void unbind();
    // How the portal describes the keys that trigger shortcut id; empty while
    // it has said nothing, when the user left the shortcut without keys, or
    // after a refusal.
    QString trigger(quint32 id) const;

signals:
    void activated(quint32 id);
    void triggersChanged();

private slots:
    void onResponse(uint response, const QVariantMap& results, const QDBusMessage& message);
    void onActivated(const QDBusObjectPath& session, const QString& shortcutId,
                     qulonglong timestamp, const QVariantMap& options);
    // The user changed the keys in the desktop's settings.
    void onShortcutsChanged(const QDBusMessage& message);

private:
    enum class Step
    {
        CreateSession,
        ListShortcuts,
        BindShortcuts
    };

    // Calls method with the portal's request handshake; the answer comes to onResponse().
    void request(Step step, const QString& method, QList<QVariant> arguments,
                 QVariantMap options = {});
    void bindMissing(const QVariantMap& listed);
    // shortcuts: the portal's a(sa{sv}) list.
    void takeTriggers(const QVariant& shortcuts);

    std::vector<Shortcut> pending;
    std::map<quint32, QString> triggers;
    std::map<QString, Step> requests; // by request object path
    QString sessionHandle;
    bool creating = false;
};
