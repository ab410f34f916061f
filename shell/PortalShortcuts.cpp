#include "shell/PortalShortcuts.h"

#include "core/Log.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMetaType>
#include <QSet>
#include <QUuid>

#include <algorithm>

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
    return QStringLiteral("tolkara") + QUuid::createUuid().toString(QUuid::Id128);
}

QList<PortalShortcut> listedShortcuts(const QVariant& shortcuts)
{
    if (!shortcuts.canConvert<QDBusArgument>())
        return {};
    return qdbus_cast<QList<PortalShortcut>>(shortcuts.value<QDBusArgument>());
}

QString shortcutName(quint32 id)
{
    return QStringLiteral("tolkara-%1").arg(id);
}

QString requestPath(const QString& handleToken)
{
    QString sender = QDBusConnection::sessionBus().baseService().mid(1);
    sender.replace(QLatin1Char('.'), QLatin1Char('_'));
    return QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2").arg(sender, handleToken);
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

void PortalShortcuts::bind(std::vector<Shortcut> shortcuts)
{
    qDBusRegisterMetaType<PortalShortcut>();
    qDBusRegisterMetaType<QList<PortalShortcut>>();
    pending = std::move(shortcuts);
    if (!sessionHandle.isEmpty()) {
        request(Step::ListShortcuts, QStringLiteral("ListShortcuts"),
                {QVariant::fromValue(QDBusObjectPath(sessionHandle))});
        return;
    }
    if (creating)
        return;
    creating = true;
    request(Step::CreateSession, QStringLiteral("CreateSession"), {},
            {{QStringLiteral("session_handle_token"), token()}});
}

void PortalShortcuts::request(Step step, const QString& method, QList<QVariant> arguments,
                              QVariantMap options)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    const QString handleToken = token();
    const QString path = requestPath(handleToken);
    requests[path] = step;
    // Subscribe before asking, so that a quick answer is not missed.
    bus.connect(portalService, path, QStringLiteral("org.freedesktop.portal.Request"),
                QStringLiteral("Response"), this,
                SLOT(onResponse(uint, QVariantMap, QDBusMessage)));
    options.insert(QStringLiteral("handle_token"), handleToken);
    QDBusMessage call =
        QDBusMessage::createMethodCall(portalService, portalPath, shortcutsInterface, method);
    arguments.append(options);
    call.setArguments(arguments);
    bus.asyncCall(call);
}

void PortalShortcuts::onResponse(uint response, const QVariantMap& results,
                                 const QDBusMessage& message)
{
    const auto found = requests.find(message.path());
    if (found == requests.end())
        return;
    const Step step = found->second;
    requests.erase(found);
    QDBusConnection::sessionBus().disconnect(
        portalService, message.path(), QStringLiteral("org.freedesktop.portal.Request"),
        QStringLiteral("Response"), this, SLOT(onResponse(uint, QVariantMap, QDBusMessage)));
    if (step == Step::CreateSession)
        creating = false;
    if (response != 0) {
        Log::error(Log::ui(), "注册全局快捷键失败 status=%d", int(response));
        triggers.clear();
        emit triggersChanged();
        return;
    }

    switch (step) {
    case Step::CreateSession:
        sessionHandle = results.value(QStringLiteral("session_handle")).toString();
        QDBusConnection::sessionBus().connect(
            portalService, portalPath, shortcutsInterface, QStringLiteral("Activated"), this,
            SLOT(onActivated(QDBusObjectPath, QString, qulonglong, QVariantMap)));
        QDBusConnection::sessionBus().connect(portalService, portalPath, shortcutsInterface,
                                              QStringLiteral("ShortcutsChanged"), this,
                                              SLOT(onShortcutsChanged(QDBusMessage)));
        request(Step::ListShortcuts, QStringLiteral("ListShortcuts"),
                {QVariant::fromValue(QDBusObjectPath(sessionHandle))});
        break;
    case Step::ListShortcuts:
        bindMissing(results);
        break;
    case Step::BindShortcuts:
        takeTriggers(results.value(QStringLiteral("shortcuts")));
        break;
    }
}

void PortalShortcuts::bindMissing(const QVariantMap& listed)
{
    QSet<QString> known;
    const QVariant shortcuts = listed.value(QStringLiteral("shortcuts"));
    for (const PortalShortcut& shortcut : listedShortcuts(shortcuts))
        known.insert(shortcut.id);

    QList<PortalShortcut> list;
    for (const Shortcut& shortcut : pending)
        list.append({shortcutName(shortcut.id),
                     {{QStringLiteral("description"), shortcut.description},
                      {QStringLiteral("preferred_trigger"), shortcut.trigger}}});
    const bool allKnown = std::all_of(list.cbegin(), list.cend(), [&known](const auto& shortcut) {
        return known.contains(shortcut.id);
    });
    if (allKnown) {
        takeTriggers(shortcuts);
        return;
    }
    request(Step::BindShortcuts, QStringLiteral("BindShortcuts"),
            {QVariant::fromValue(QDBusObjectPath(sessionHandle)), QVariant::fromValue(list),
             QString()});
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

void PortalShortcuts::takeTriggers(const QVariant& shortcuts)
{
    triggers.clear();
    for (const PortalShortcut& listed : listedShortcuts(shortcuts)) {
        for (const Shortcut& shortcut : pending) {
            if (shortcutName(shortcut.id) == listed.id)
                triggers[shortcut.id] =
                    listed.options.value(QStringLiteral("trigger_description")).toString();
        }
    }
    emit triggersChanged();
}

void PortalShortcuts::onShortcutsChanged(const QDBusMessage& message)
{
    const QList<QVariant> arguments = message.arguments();
    if (arguments.size() == 2 && arguments.at(0).value<QDBusObjectPath>().path() == sessionHandle)
        takeTriggers(arguments.at(1));
}

QString PortalShortcuts::trigger(quint32 id) const
{
    const auto found = triggers.find(id);
    return found == triggers.end() ? QString() : found->second;
}

void PortalShortcuts::unbind()
{
    pending.clear();
    triggers.clear();
    // Answers still on their way find nothing to continue.
    requests.clear();
    creating = false;
    if (sessionHandle.isEmpty())
        return;
    QDBusConnection::sessionBus().asyncCall(QDBusMessage::createMethodCall(
        portalService, sessionHandle, QStringLiteral("org.freedesktop.portal.Session"),
        QStringLiteral("Close")));
    sessionHandle.clear();
}
