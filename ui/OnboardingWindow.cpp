#include "OnboardingWindow.h"

#include "log/Log.h"
#include "ui/QmlTypes.h"

#include <QGuiApplication>
#include <QPointer>
#include <QQmlEngine>
#include <QQuickView>
#include <QScreen>

namespace {
const QUrl viewUrl(QStringLiteral("qrc:/Tolkara/OnboardingView.qml"));
}

OnboardingWindow::OnboardingWindow(Actions actions, QObject* parent)
    : QObject(parent), actions(std::move(actions))
{}

OnboardingWindow::~OnboardingWindow() = default;

QQuickView* OnboardingWindow::window() const
{
    return view.get();
}

void OnboardingWindow::show()
{
    if (!view)
        makeWindow();
    refreshSpeech();
    if (lastPosition)
        view->setPosition(*lastPosition);
    view->show();
    view->raise();
    view->requestActivate();
}

void OnboardingWindow::makeWindow()
{
    m_audioGranted = actions.hasAudioAccess && actions.hasAudioAccess();
    m_requestedAudioAccess = false;

    QmlTypes::registerAll();
    view = std::make_unique<QQuickView>();
    // Titled and closable; neither resizable nor minimisable.
    view->setFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    view->setTitle(QStringLiteral("开始之前"));
    view->setMinimumSize({width, height});
    view->setMaximumSize({width, height});
    view->resize(width, height);
    view->setResizeMode(QQuickView::SizeRootObjectToView);
    view->engine()->addImportPath(QStringLiteral("qrc:/"));
    view->setInitialProperties({{QStringLiteral("onboarding"), QVariant::fromValue(this)}});
    view->setSource(viewUrl);
    for (const QQmlError& error : view->errors())
        Log::error(Log::ui(), "首次设置窗口加载失败: %s", error.toString());
    // Shown again where it was when it was closed.
    connect(view.get(), &QWindow::visibleChanged, this, [this](bool visible) {
        if (!visible)
            lastPosition = view->position();
    });
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        view->setPosition(area.center() - QPoint(width / 2, height / 2));
    }
}

void OnboardingWindow::setAudioGranted(bool granted)
{
    if (granted == m_audioGranted)
        return;
    m_audioGranted = granted;
    emit audioGrantedChanged();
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
    if (!m_audioGranted || !view)
        return;
    view->hide();
}
