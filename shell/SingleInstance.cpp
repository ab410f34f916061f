#include "shell/SingleInstance.h"

#include "core/Log.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>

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
    owned = true;
    return Claim::First;
}

void SingleInstance::release()
{
    if (!owned)
        return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    bus.interface()->unregisterService(QString::fromLatin1(serviceName));
    owned = false;
}
