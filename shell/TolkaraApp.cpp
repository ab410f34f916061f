#include "shell/TolkaraApp.h"

#include "core/Log.h"
#include "core/PanelControl.h"
#include "core/SessionPresenters.h"
#include "session/AppCoordinator.h"
#include "shell/HotKeyCenter.h"
#include "text/AppSettings.h"
#include "text/CaptionStore.h"

#include <QCoreApplication>
#include <QCoroTimer>
#include <QPointer>
#include <QTimer>

bool TolkaraApp::hasAutostartArgument(const QStringList& arguments)
{
    return arguments.contains(QStringLiteral("--autostart")) ||
           arguments.contains(QStringLiteral("--toggle"));
}

TolkaraApp::TolkaraApp(AppCoordinator& coordinator, PanelControl& panel,
                       OnboardingPresenter& onboarding, HotKeyCenter& hotKeys,
                       SoundServerCheck& soundServer, ServerRecheck recheckSoundServer,
                       QObject* parent)
    : QObject(parent), coordinator(coordinator), panel(panel), onboarding(onboarding),
      hotKeys(hotKeys), soundServer(soundServer), recheckSoundServer(std::move(recheckSoundServer))
{
    connect(qApp, &QCoreApplication::aboutToQuit, this, &TolkaraApp::willTerminate);
}

TolkaraApp::~TolkaraApp() = default;

QCoro::Task<> TolkaraApp::launch(QStringList arguments)
{
    hotKeys.registerDefaults([this] { coordinator.toggle(); }, [this] { panel.toggle(); });

    const QPointer<TolkaraApp> self(this);
    const bool reachable = co_await soundServer.isSoundServerReachable();
    if (!self)
        co_return;
    Log::info(Log::ui(), "应用启动 程序=%s 系统音频=%s", QCoreApplication::applicationFilePath(),
              reachable);

    AppSettings& settings = *coordinator.settings();
    if (hasAutostartArgument(arguments)) {
        Log::info(Log::ui(), "%s：自动开始会话",
                  arguments.contains(QStringLiteral("--autostart")) ? "--autostart" : "--toggle");
        // start() shows the panel, or the first-run window without a sound server.
        coordinator.start();
    } else if (settings.isFirstLaunch()) {
        // The models come before the first interview: "开始使用" shows the panel.
        Log::info(Log::ui(), "首次启动：打开首次使用窗口");
        coordinator.statusLine()->set(StatusLine::Notice::LaunchHint, launchHint());
        onboarding.show();
        settings.markFirstRunShown();
        if (!reachable)
            promptLater();
    } else if (reachable) {
        coordinator.statusLine()->set(StatusLine::Notice::LaunchHint, launchHint());
        panel.show();
    } else {
        onboarding.show();
        promptLater();
    }
}

QCoro::Task<> TolkaraApp::promptLater()
{
    QPointer<TolkaraApp> self(this);
    // A coarse timer may fire a little early; the prompt must not.
    QTimer delay;
    delay.setTimerType(Qt::PreciseTimer);
    delay.setSingleShot(true);
    delay.start(promptDelayMs);
    co_await delay;
    if (self && recheckSoundServer)
        co_await recheckSoundServer();
}

void TolkaraApp::reopen()
{
    panel.show();
}

void TolkaraApp::requestQuit()
{
    // A second request while the session is still stopping quits at once.
    if (m_quitting) {
        QCoreApplication::quit();
        return;
    }
    m_quitting = true;
    quitAfterStopping();
}

QCoro::Task<> TolkaraApp::quitAfterStopping()
{
    QPointer<TolkaraApp> self(this);
    co_await coordinator.stop();
    if (self)
        QCoreApplication::quit();
}

void TolkaraApp::requestRelaunch()
{
    m_relaunch = true;
    requestQuit();
}

void TolkaraApp::willTerminate()
{
    if (m_terminated)
        return;
    m_terminated = true;
    hotKeys.unregisterAll();
    coordinator.saveTranscript();
}
