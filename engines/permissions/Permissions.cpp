#include "Permissions.h"

#include "app/TolkaraApp.h"
#include "assets/ModelStore.h"
#include "audio/SoundServerProbe.h"
#include "log/Log.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

namespace Permissions {

bool hasAudioAccess()
{
    return SoundServerProbe::check().isUsable();
}

QCoro::Task<bool> forceAudioAccessPrompt()
{
    const SoundServerStatus before = co_await SoundServerProbe::checkAsync();
    Log::info(Log::ui(), "请求系统音频访问：preflight=%{bool}d", before.isUsable());
    // There is no prompt to show: asking again is the request.
    const SoundServerStatus now = co_await SoundServerProbe::checkAsync();
    Log::info(Log::ui(), "系统音频访问请求 返回 %{bool}d", now.isUsable());
    if (now.isUsable()) {
        Log::info(Log::ui(), "声音服务可用，输出设备数量 %ld", qint64(now.outputCount));
        co_return true;
    }
    Log::error(Log::ui(), "声音服务被拒或不可用: %{public}s", now.errorText);
    co_return false;
}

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

void open(SettingsPage page)
{
    if (page == SettingsPage::ModelFolder) {
        const QString folder = ModelStore::defaultRootPath();
        QDir().mkpath(folder);
        if (!QDesktopServices::openUrl(QUrl::fromLocalFile(folder)))
            Log::error(Log::ui(), "无法打开模型文件夹 %s", folder);
        return;
    }
    const std::optional<QStringList> command = soundSettingsCommand();
    if (!command) {
        Log::error(Log::ui(),
                   "找不到声音设置程序（pavucontrol、gnome-control-center、systemsettings）");
        return;
    }
    if (!QProcess::startDetached(command->first(), command->mid(1)))
        Log::error(Log::ui(), "无法启动声音设置程序 %s", command->first());
}

void relaunchApp()
{
    if (TolkaraApp* app = TolkaraApp::instance())
        app->requestRelaunch();
    else
        QCoreApplication::quit();
}

} // namespace Permissions
