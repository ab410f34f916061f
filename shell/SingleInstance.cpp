#include "shell/SingleInstance.h"

#include "core/Log.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>

SingleInstance::SingleInstance(QObject* parent) : QObject(parent) {}

SingleInstance::~SingleInstance()
{
    release();
}

SingleInstance::Claim SingleInstance::claim()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        Log::error(Log::ui(), "连不上会话总线，不检查是否已有实例在运行: %s",
                   bus.lastError().message());
        return Claim::NoSessionBus;
    }
    const QString service = QString::fromLatin1(serviceName);
    const auto reply =
        bus.interface()->registerService(service, QDBusConnectionInterface::DontQueueService,
                                         QDBusConnectionInterface::DontAllowReplacement);
    if (!reply.isValid() || reply.value() != QDBusConnectionInterface::ServiceRegistered) {
        if (bus.interface()->isServiceRegistered(service))
            return Claim::AlreadyRunning;
        // Refused for another reason (a bus policy, say): run without the check.
        Log::error(Log::ui(), "无法在会话总线上登记 %s: %s", service, reply.error().message());
        return Claim::NoSessionBus;
    }
    bus.registerObject(QString::fromLatin1(objectPath), this,
                       QDBusConnection::ExportScriptableSlots);
    owned = true;
    return Claim::First;
}

bool SingleInstance::askRunningInstanceToShowPanel()
{
    QDBusMessage call = QDBusMessage::createMethodCall(
        QString::fromLatin1(serviceName), QString::fromLatin1(objectPath),
        QString::fromLatin1(serviceName), QStringLiteral("ShowPanel"));
    const QDBusMessage reply = QDBusConnection::sessionBus().call(call, QDBus::Block, 5000);
    if (reply.type() == QDBusMessage::ReplyMessage)
        return true;
    Log::error(Log::ui(), "无法让正在运行的实例显示字幕窗: %s", reply.errorMessage());
    return false;
}

void SingleInstance::release()
{
    if (!owned)
        return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    bus.unregisterObject(QString::fromLatin1(objectPath));
    bus.interface()->unregisterService(QString::fromLatin1(serviceName));
    owned = false;
}

void SingleInstance::ShowPanel()
{
    emit showPanelRequested();
}
