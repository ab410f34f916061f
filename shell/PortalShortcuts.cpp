#include "shell/PortalShortcuts.h"

#include "core/Log.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QUuid>

namespace {

const QString portalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString shortcutsInterface = QStringLiteral("org.freedesktop.portal.GlobalShortcuts");

struct PortalShortcut
{
    QString id;
    QVariantMap options;
};

QDBusArgument& operator<<(QDBusArgument& argument, const PortalShortcut& shortcut)
{
    argument.beginStructure();
    argument << shortcut.id << shortcut.options;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, PortalShortcut& shortcut)
{
    argument.beginStructure();
    argument >> shortcut.id >> shortcut.options;
    argument.endStructure();
    return argument;
}

QString token()
{
    return QUuid::createUuid().toString(QUuid::Id128);
}

QString shortcutName(quint32 id)
{
    return QStringLiteral("tolkara-%1").arg(id);
}

} // namespace

Q_DECLARE_METATYPE(PortalShortcut)

bool PortalShortcuts::isOffered() const
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface()->isServiceRegistered(portalService))
        return false;
    QDBusMessage get = QDBusMessage::createMethodCall(
        portalService, portalPath, QStringLiteral("org.freedesktop.DBus.Properties"),
        QStringLiteral("Get"));
    get << shortcutsInterface << QStringLiteral("version");
    return bus.call(get, QDBus::Block, 2000).type() == QDBusMessage::ReplyMessage;
}

QString PortalShortcuts::requestPath(const QString& handleToken) const
{
    QString sender = QDBusConnection::sessionBus().baseService().mid(1);
    sender.replace(QLatin1Char('.'), QLatin1Char('_'));
    return QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2").arg(sender, handleToken);
}

void PortalShortcuts::bind(std::vector<Shortcut> shortcuts)
{
    qDBusRegisterMetaType<PortalShortcut>();
    qDBusRegisterMetaType<QList<PortalShortcut>>();
    pending = std::move(shortcuts);
    QDBusConnection bus = QDBusConnection::sessionBus();
    const QString handleToken = token();
    // Subscribe before asking, so that a quick answer is not missed.
    bus.connect(portalService, requestPath(handleToken),
                QStringLiteral("org.freedesktop.portal.Request"), QStringLiteral("Response"), this,
                SLOT(onSessionCreated(uint, QVariantMap)));
    QDBusMessage create = QDBusMessage::createMethodCall(
        portalService, portalPath, shortcutsInterface, QStringLiteral("CreateSession"));
    create << QVariantMap{{QStringLiteral("handle_token"), handleToken},
                          {QStringLiteral("session_handle_token"), token()}};
    bus.asyncCall(create);
}

void PortalShortcuts::onSessionCreated(uint response, const QVariantMap& results)
{
    if (response != 0) {
        Log::error(Log::ui(), "注册全局快捷键失败 status=%d", int(response));
        return;
    }
    sessionHandle = results.value(QStringLiteral("session_handle")).toString();
    QDBusConnection bus = QDBusConnection::sessionBus();
    bus.connect(portalService, portalPath, shortcutsInterface, QStringLiteral("Activated"), this,
                SLOT(onActivated(QDBusObjectPath, QString, qulonglong, QVariantMap)));

    QList<PortalShortcut> list;
    for (const Shortcut& shortcut : pending)
        list.append({shortcutName(shortcut.id),
                     {{QStringLiteral("description"), shortcut.description},
                      {QStringLiteral("preferred_trigger"), shortcut.trigger}}});
    QDBusMessage bindCall = QDBusMessage::createMethodCall(
        portalService, portalPath, shortcutsInterface, QStringLiteral("BindShortcuts"));
    bindCall << QVariant::fromValue(QDBusObjectPath(sessionHandle)) << QVariant::fromValue(list)
             << QString() << QVariantMap{{QStringLiteral("handle_token"), token()}};
    bus.asyncCall(bindCall);
}

void PortalShortcuts::onActivated(const QDBusObjectPath& session, const QString& shortcutId,
                                  qulonglong, const QVariantMap&)
{
    if (session.path() != sessionHandle)
        return;
    for (const Shortcut& shortcut : pending) {
        if (shortcutName(shortcut.id) == shortcutId)
            emit activated(shortcut.id);
    }
}

void PortalShortcuts::unbind()
{
    pending.clear();
    if (sessionHandle.isEmpty())
        return;
    QDBusConnection::sessionBus().asyncCall(QDBusMessage::createMethodCall(
        portalService, sessionHandle, QStringLiteral("org.freedesktop.portal.Session"),
        QStringLiteral("Close")));
    sessionHandle.clear();
}
