#include "shell/CommandInterface.h"

#include "core/Log.h"
#include "session/AppCoordinator.h"
#include "shell/SingleInstance.h"
#include "text/CaptionStore.h"

#include <QDBusMessage>

using Kind = AppCoordinator::StateKind;

CommandInterface::CommandInterface(AppCoordinator& coordinator, QObject* parent)
    : QObject(parent), coordinator(coordinator)
{}

CommandInterface::~CommandInterface()
{
    if (registered)
        bus.unregisterObject(QString::fromLatin1(SingleInstance::objectPath));
}

bool CommandInterface::registerOn(const QDBusConnection& on)
{
    if (registered)
        return false;
    bus = on;
    registered =
        bus.registerObject(QString::fromLatin1(SingleInstance::objectPath), this,
                           QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllProperties);
    if (!registered)
        Log::error(Log::ui(), "无法在会话总线上导出命令接口 %s", SingleInstance::objectPath);
    return registered;
}

QString CommandInterface::state() const
{
    switch (coordinator.stateKind()) {
    case Kind::Idle:
        return QStringLiteral("idle");
    case Kind::Preparing:
        return QStringLiteral("preparing");
    case Kind::Running:
        return QStringLiteral("running");
    case Kind::Waiting:
        return QStringLiteral("waiting");
    case Kind::Paused:
        return QStringLiteral("paused");
    case Kind::Failed:
        return QStringLiteral("failed");
    }
    return {};
}

bool CommandInterface::acceptsCall()
{
    if (!calledFromDBus() || (registered && connection().name() == bus.name()))
        return true;
    Log::error(Log::ui(), "拒绝了连接 %s 上的命令 %s", connection().name(), message().member());
    sendErrorReply(QString::fromLatin1(wrongBusError), tr("Tolkara 只接受会话总线上的命令。"));
    return false;
}

void CommandInterface::Toggle()
{
    if (acceptsCall())
        coordinator.toggle();
}

void CommandInterface::TogglePanel()
{
    if (acceptsCall())
        emit togglePanelRequested();
}

void CommandInterface::ShowPanel()
{
    if (acceptsCall())
        emit showPanelRequested();
}

void CommandInterface::Stop()
{
    if (acceptsCall())
        coordinator.requestStop();
}

void CommandInterface::CopyTranscript()
{
    if (!acceptsCall())
        return;
    if (coordinator.store()->lineCount() == 0) {
        if (calledFromDBus())
            sendErrorReply(QString::fromLatin1(emptyTranscriptError),
                           tr("本场还没有可复制的记录。"));
        return;
    }
    emit copyTranscriptRequested();
}

void CommandInterface::Quit()
{
    if (!acceptsCall())
        return;
    // Queued, so that the reply leaves before the event loop ends.
    QMetaObject::invokeMethod(this, &CommandInterface::quitRequested, Qt::QueuedConnection);
}
