#include "ui/OnboardingWindow.h"

#include <QGuiApplication>
#include <QPointer>
#include <QQuickView>
#include <QUrl>

namespace {
const QUrl viewUrl(QStringLiteral("qrc:/Tolkara/OnboardingView.qml"));
}

OnboardingWindow::OnboardingWindow(Actions actions, QObject* parent)
    : QObject(parent), actions(std::move(actions))
{}

OnboardingWindow::~OnboardingWindow() = default;

QQuickView* OnboardingWindow::window() const
{
    return m_window.view();
}

void OnboardingWindow::show()
{
    if (!m_window.view())
        makeWindow();
    refreshSpeech();
    m_window.show();
}

void OnboardingWindow::makeWindow()
{
    m_audioGranted = actions.hasAudioAccess && actions.hasAudioAccess();
    m_requestedAudioAccess = false;

    m_window.make(tr("开始之前"), {width, height}, viewUrl,
                  {{QStringLiteral("onboarding"), QVariant::fromValue(this)}},
                  QStringLiteral("首次设置窗口加载失败"));
}

void OnboardingWindow::setAudioGranted(bool granted)
{
    if (granted == m_audioGranted)
        return;
    m_audioGranted = granted;
    emit audioGrantedChanged();
}

void OnboardingWindow::setHotKeysAvailable(bool available)
{
    if (available == m_hotKeysAvailable)
        return;
    m_hotKeysAvailable = available;
    emit hotKeysAvailableChanged();
}

bool OnboardingWindow::nativeWayland()
{
    return QGuiApplication::platformName() == QLatin1String("wayland");
}

void OnboardingWindow::refreshSpeech()
{
    const bool available = actions.speechAvailable && actions.speechAvailable();
    if (available == m_speechAvailable)
        return;
    m_speechAvailable = available;
    emit speechAvailableChanged();
}

void OnboardingWindow::openAudioSettings()
{
    if (m_requestedAudioAccess) {
        if (actions.openSoundSettings)
            actions.openSoundSettings();
        return;
    }
    // The relaunch box shows at once, before the check has answered.
    m_requestedAudioAccess = true;
    emit requestedAudioAccessChanged();
    requestThenRecheck();
}

QCoro::Task<> OnboardingWindow::requestThenRecheck()
{
    QPointer<OnboardingWindow> self(this);
    if (actions.requestAudioAccess)
        co_await actions.requestAudioAccess();
    if (self)
        recheck();
}

void OnboardingWindow::openSpeechSettings()
{
    if (actions.openModelFolder)
        actions.openModelFolder();
}

void OnboardingWindow::relaunch()
{
    if (actions.relaunch)
        actions.relaunch();
}

void OnboardingWindow::recheck()
{
    setAudioGranted(actions.hasAudioAccess && actions.hasAudioAccess());
    refreshSpeech();
}

void OnboardingWindow::finish()
{
    if (!m_audioGranted || !m_window.view())
        return;
    m_window.view()->hide();
}
