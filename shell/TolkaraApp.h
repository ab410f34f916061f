#pragma once

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

class AppCoordinator;
class HotKeyCenter;
class OnboardingPresenter;
class PanelControl;
class SoundServerCheck;

// What happens when the process starts and ends: the hot keys, what to show
// at launch, --autostart, re-opening, and one orderly quit for every way out
// (menu, panel, SIGTERM, SIGINT, the end of the desktop session).
class TolkaraApp : public QObject
{
    Q_OBJECT
public:
    // Asks the sound server again (the first-run window's prompt); true when usable.
    using ServerRecheck = std::function<QCoro::Task<bool>()>;

    static constexpr int promptDelayMs = 600;
    static QString launchHint() { return tr("点右上角 ▶ 或按 Alt+Super+T 开始听"); }
    // Only an argument that is exactly "--autostart", or "--toggle" (which
    // found no instance to toggle), counts.
    static bool hasAutostartArgument(const QStringList& arguments);

    TolkaraApp(AppCoordinator& coordinator, PanelControl& panel, OnboardingPresenter& onboarding,
               HotKeyCenter& hotKeys, SoundServerCheck& soundServer,
               ServerRecheck recheckSoundServer, QObject* parent = nullptr);
    ~TolkaraApp() override;

    QCoro::Task<> launch(QStringList arguments);
    // The running application was launched again.
    void reopen();
    // Stops the session, then quits the event loop; willTerminate() follows.
    void requestQuit();
    // Quits like requestQuit() and asks main() to start the same program with
    // the same arguments once this instance has let go of its bus name.
    void requestRelaunch();
    bool relaunchRequested() const { return m_relaunch; }
    // Synchronous, at the very end: hot keys released, transcript saved when enabled.
    void willTerminate();

private:
    QCoro::Task<> quitAfterStopping();
    QCoro::Task<> promptLater();

    AppCoordinator& coordinator;
    PanelControl& panel;
    OnboardingPresenter& onboarding;
    HotKeyCenter& hotKeys;
    SoundServerCheck& soundServer;
    ServerRecheck recheckSoundServer;
    bool m_quitting = false;
    bool m_terminated = false;
    bool m_relaunch = false;
};
