#pragma once

#include <QDBusObjectPath>
#include <QObject>
#include <QString>
#include <QVariantMap>

#include <vector>

// Global shortcuts through the xdg-desktop-portal GlobalShortcuts interface,
// for Wayland desktops whose portal offers it.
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
    void bind(std::vector<Shortcut> shortcuts);
    void unbind();

signals:
    void activated(quint32 id);

private slots:
    void onSessionCreated(uint response, const QVariantMap& results);
    void onActivated(const QDBusObjectPath& session, const QString& shortcutId,
                     qulonglong timestamp, const QVariantMap& options);

private:
    QString requestPath(const QString& token) const;

    std::vector<Shortcut> pending;
    QString sessionHandle;
};
