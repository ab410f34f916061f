#include "shell/DesktopLinks.h"

#include "core/Log.h"

#include <QDesktopServices>
#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

namespace DesktopLinks {

std::optional<QStringList> soundSettingsCommand()
{
    const QList<QStringList> candidates = {
        {QStringLiteral("pavucontrol")},
        {QStringLiteral("gnome-control-center"), QStringLiteral("sound")},
        {QStringLiteral("systemsettings"), QStringLiteral("kcm_pulseaudio")},
    };
    for (const QStringList& command : candidates) {
        const QString program = QStandardPaths::findExecutable(command.first());
        if (!program.isEmpty())
            return QStringList{program} + command.mid(1);
    }
    return std::nullopt;
}

void openSoundSettings()
{
    const std::optional<QStringList> command = soundSettingsCommand();
    if (!command) {
        Log::error(Log::ui(),
                   "找不到声音设置程序（pavucontrol、gnome-control-center、systemsettings）");
        return;
    }
    if (!QProcess::startDetached(command->first(), command->mid(1)))
        Log::error(Log::ui(), "无法启动声音设置程序 %s", command->first());
}

bool openFolder(const QString& folder)
{
    QDir().mkpath(folder);
    if (QDesktopServices::openUrl(QUrl::fromLocalFile(folder)))
        return true;
    Log::error(Log::ui(), "无法打开模型文件夹 %s", folder);
    return false;
}

} // namespace DesktopLinks
