#include "shell/CommandLine.h"

#include "core/HotKeyBindings.h"
#include "shell/HotKeyCenter.h"
#include "shell/SingleInstance.h"

#include <QCommandLineOption>
#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>

#include <array>
#include <cstdio>

namespace {

struct CommandOption
{
    CommandLine::Command command;
    const char* name;
    // The running instance's method.
    const char* method;
    const char* description;
};

constexpr std::array commandOptions{
    CommandOption{
        CommandLine::Command::Toggle, "toggle", "Toggle",
        QT_TRANSLATE_NOOP("CommandLine", "开始、暂停或继续听；Tolkara 没在运行时启动它并开始听。")},
    CommandOption{CommandLine::Command::TogglePanel, "toggle-panel", "TogglePanel",
                  QT_TRANSLATE_NOOP("CommandLine", "显示或隐藏字幕窗。")},
    CommandOption{CommandLine::Command::Stop, "stop", "Stop",
                  QT_TRANSLATE_NOOP("CommandLine", "停止并结束会话。")},
    CommandOption{CommandLine::Command::CopyTranscript, "copy-transcript", "CopyTranscript",
                  QT_TRANSLATE_NOOP("CommandLine", "把本场记录复制到剪贴板。")},
    CommandOption{CommandLine::Command::Quit, "quit", "Quit",
                  QT_TRANSLATE_NOOP("CommandLine", "结束会话并退出 Tolkara。")},
};

const QString autostartName = QStringLiteral("autostart");

void print(std::FILE* stream, const QString& text)
{
    std::fputs(text.toLocal8Bit().constData(), stream);
    if (!text.endsWith(QLatin1Char('\n')))
        std::fputc('\n', stream);
}

QString dashed(const QString& name)
{
    return QStringLiteral("--") + name;
}

} // namespace

CommandLine::CommandLine(const QStringList& arguments)
{
    // Printed before any key is registered: what Tolkara asks for, not what the desktop bound.
    using Action = HotKeyCenter::Action;
    parser.setApplicationDescription(
        tr("在字幕窗里显示电脑正在播放的语音的双语字幕。") + QStringLiteral("\n\n") +
        tr("Tolkara 向桌面请求快捷键 %1 开始/暂停、%2 显示/隐藏字幕窗；桌面可能绑定别的键，"
           "也可能不绑定，实际的键见托盘菜单。没有快捷键时，可以在桌面的键盘设置里把 %3 "
           "和 %4 设成自定义快捷键。")
            .arg(HotKeyCenter::requestedKeys(Action::ToggleListening),
                 HotKeyCenter::requestedKeys(Action::TogglePanel),
                 HotKeyBindings::toggleListeningCommand(), HotKeyBindings::togglePanelCommand()));
    const QCommandLineOption help = parser.addHelpOption();
    QStringList known = {QStringLiteral("--help-all")};
    for (const QString& name : help.names())
        known << (name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + name;
    parser.addOption({autostartName, tr("启动后立即开始听。")});
    known << dashed(autostartName);
    for (const CommandOption& option : commandOptions) {
        parser.addOption({QString::fromLatin1(option.name), tr(option.description)});
        known << dashed(QString::fromLatin1(option.name));
    }

    const QString seeHelp = tr("用 tolkara --help 查看所有选项。");
    if (!parser.parse(arguments)) {
        // Named as typed: the parser would name "-autostart" as nine short
        // options and "--autostart=1" not at all.
        QStringList unknown;
        for (const QString& argument : arguments.mid(1)) {
            if (argument == QLatin1String("--"))
                break;
            if (argument.startsWith(QLatin1Char('-')) && !known.contains(argument))
                unknown << argument;
        }
        m_error = tr("无法识别的选项：%1").arg(unknown.join(QStringLiteral(", "))) +
                  QLatin1Char('\n') + seeHelp;
        return;
    }
    if (parser.isSet(help) || parser.isSet(QStringLiteral("help-all"))) {
        m_help = true;
        m_helpWithQtOptions = !parser.isSet(help);
        return;
    }
    if (!parser.positionalArguments().isEmpty()) {
        m_error = tr("多余的参数：%1").arg(parser.positionalArguments().join(QLatin1Char(' '))) +
                  QLatin1Char('\n') + seeHelp;
        return;
    }
    QStringList given;
    if (parser.isSet(autostartName))
        given << dashed(autostartName);
    for (const CommandOption& option : commandOptions) {
        if (parser.isSet(QString::fromLatin1(option.name))) {
            given << dashed(QString::fromLatin1(option.name));
            m_command = option.command;
        }
    }
    if (given.size() > 1) {
        m_error = tr("一次只能用其中一个选项：%1").arg(given.join(QStringLiteral(", "))) +
                  QLatin1Char('\n') + seeHelp;
        m_command = Command::None;
    }
}

int CommandLine::printAnswer()
{
    // Only the parser can list Qt's own options, and it exits after printing them.
    if (m_helpWithQtOptions)
        parser.showHelp(0);
    if (m_help) {
        print(stdout, helpText());
        return 0;
    }
    print(stderr, m_error);
    return usageStatus;
}

bool CommandLine::needsRunningInstance() const
{
    return m_command != Command::None && m_command != Command::Toggle;
}

int CommandLine::sendToRunningInstance() const
{
    QString method = QStringLiteral("ShowPanel");
    for (const CommandOption& option : commandOptions)
        if (option.command == m_command)
            method = QString::fromLatin1(option.method);

    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        print(stderr, tr("连不上会话总线：%1").arg(bus.lastError().message()));
        return failedStatus;
    }
    QDBusMessage call =
        QDBusMessage::createMethodCall(QString::fromLatin1(SingleInstance::serviceName),
                                       QString::fromLatin1(SingleInstance::objectPath),
                                       QString::fromLatin1(SingleInstance::serviceName), method);
    // Nothing but a running Tolkara may answer: the bus starts none.
    call.setAutoStartService(false);
    const QDBusMessage reply = bus.call(call, QDBus::Block, 5000);
    if (reply.type() == QDBusMessage::ReplyMessage)
        return 0;
    const QString error = reply.errorName();
    if (error == QDBusError::errorString(QDBusError::ServiceUnknown) ||
        error == QLatin1String("org.freedesktop.DBus.Error.NameHasNoOwner"))
        print(stderr, tr("Tolkara 没有在运行。"));
    else if (error.startsWith(QString::fromLatin1(SingleInstance::serviceName) + QLatin1Char('.')))
        // The instance's own refusal, already worded for the user.
        print(stderr, reply.errorMessage());
    else
        print(stderr, tr("正在运行的 Tolkara 没有回应：%1").arg(reply.errorMessage()));
    return failedStatus;
}
