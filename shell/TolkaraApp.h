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
    // The panel's start hint with the keys bound to start listening, or the
    // command to bind where there are none.
    static QString launchHint(const QString& toggleKeys);
    // Only an argument that is exactly "--autostart", or "--toggle" (which
    // found no instance to toggle), counts.
    static bool hasAutostartArgument(const QStringList& arguments);

    TolkaraApp(AppCoordinator& coordinator, PanelControl& panel, OnboardingPresenter& onboarding,
               HotKeyCenter& hotKeys, SoundServerCheck& soundServer,
               ServerRecheck recheckSoundServer, QObject* parent = nullptr);
    ~TolkaraApp() override;

    // What to show waits for the sound server's first answer; the event
    // loop runs meanwhile.
    QCoro::Task<> launch(QStringList arguments);
    // The running application was launched again.
    void reopen();
    // Stops the session, waits for the transcript's writes, then quits the
    // event loop; willTerminate() follows. Asked again while the session
    // stops, it waits only for the writes; asked once more, it quits at once.
    void requestQuit();
    // Awaited before the event loop ends, after the transcript's writes.
    void setBeforeQuit(std::function<QCoro::Task<>()> beforeQuit)
    {
        m_beforeQuit = std::move(beforeQuit);
    }
    // Quits like requestQuit() and asks main() to start the same program with
    // the same arguments once this instance has let go of its bus name.
    void requestRelaunch();
    bool relaunchRequested() const { return m_relaunch; }
    // Synchronous, at the very end: hot keys released.
    void willTerminate();

private:
    // Shown until the first session; follows the keys while it shows.
    void showLaunchHint();
    enum class Quitting
    {
        No,
        Stopping,
        Saving,
    };

    QCoro::Task<> quitAfterStopping();
    QCoro::Task<> quitAfterSaving();
    QCoro::Task<> finishQuitting();
    QCoro::Task<> promptLater();

    AppCoordinator& coordinator;
    PanelControl& panel;
    OnboardingPresenter& onboarding;
    HotKeyCenter& hotKeys;
    SoundServerCheck& soundServer;
    ServerRecheck recheckSoundServer;
    std::function<QCoro::Task<>()> m_beforeQuit;
    Quitting m_quitting = Quitting::No;
    bool m_terminated = false;
    bool m_relaunch = false;
};
