#include "SettingsWindow.h"

#include "app/AppCoordinator.h"
#include "app/PanelControl.h"
#include "log/Log.h"
#include "text/AppSettings.h"
#include "ui/QmlTypes.h"

#include <QGuiApplication>
#include <QQmlEngine>
#include <QQuickView>
#include <QScreen>

#include <cmath>

namespace {
const QUrl viewUrl(QStringLiteral("qrc:/Tolkara/SettingsView.qml"));

qint64 truncated(double value)
{
    return qint64(std::trunc(value));
}
} // namespace

QString SettingsWindow::fontSizeLabel(double fontSize)
{
    return QStringLiteral("字号 %1").arg(truncated(fontSize));
}

QString SettingsWindow::opacityLabel(double opacity)
{
    return QStringLiteral("背景不透明度 %1%").arg(truncated(opacity * 100));
}

QString SettingsWindow::revealPaceLabel(double pace)
{
    return QStringLiteral("原文显现节奏 %1s").arg(pace, 0, 'f', 2);
}

QString SettingsWindow::revealPaceExplanation(double pace)
{
    if (pace < 0.4)
        return QStringLiteral("最跟手，但能看到字一跳一跳地出现");
    if (pace < 0.65)
        return QStringLiteral("推荐。基本连续，每批末尾有轻微停顿");
    if (pace < 0.9)
        return QStringLiteral("更顺滑，字比对方说话晚半秒以上");
    return QStringLiteral("最连续，也最滞后；再往上调不会更顺滑");
}

QString SettingsWindow::visibleLinesLabel(int lines)
{
    return QStringLiteral("显示行数 %1").arg(lines);
}

SettingsWindow::SettingsWindow(AppCoordinator& coordinator, PanelControl& panel,
                               std::function<void()> openModelFolder, QObject* parent)
    : QObject(parent), coordinator(coordinator), panel(panel),
      m_openModelFolder(std::move(openModelFolder)), m_sessionActive(coordinator.isSessionActive())
{
    connect(&coordinator, &AppCoordinator::stateChanged, this, [this] {
        const bool active = this->coordinator.isSessionActive();
        if (active == m_sessionActive)
            return;
        m_sessionActive = active;
        emit sessionActiveChanged();
    });
    AppSettings* settings = coordinator.settings();
    for (auto changed : {&AppSettings::fontSizeChanged, &AppSettings::opacityChanged,
                         &AppSettings::revealPaceChanged, &AppSettings::visibleLinesChanged})
        connect(settings, changed, this, &SettingsWindow::labelsChanged);
}

SettingsWindow::~SettingsWindow() = default;

QQuickView* SettingsWindow::window() const
{
    return view.get();
}

AppSettings* SettingsWindow::settings() const
{
    return coordinator.settings();
}

bool SettingsWindow::sessionActive() const
{
    return m_sessionActive;
}

QString SettingsWindow::fontSizeLabel() const
{
    return fontSizeLabel(settings()->fontSize());
}

QString SettingsWindow::opacityLabel() const
{
    return opacityLabel(settings()->opacity());
}

QString SettingsWindow::revealPaceLabel() const
{
    return revealPaceLabel(settings()->revealPace());
}

QString SettingsWindow::revealPaceExplanation() const
{
    return revealPaceExplanation(settings()->revealPace());
}

QString SettingsWindow::visibleLinesLabel() const
{
    return visibleLinesLabel(settings()->visibleLines());
}

void SettingsWindow::show()
{
    if (!view)
        makeWindow();
    if (lastPosition)
        view->setPosition(*lastPosition);
    view->show();
    view->raise();
    view->requestActivate();
}

void SettingsWindow::makeWindow()
{
    QmlTypes::registerAll();
    view = std::make_unique<QQuickView>();
    view->setFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    view->setTitle(QStringLiteral("设置"));
    view->setMinimumSize({width, height});
    view->setMaximumSize({width, height});
    view->resize(width, height);
    view->setResizeMode(QQuickView::SizeRootObjectToView);
    view->engine()->addImportPath(QStringLiteral("qrc:/"));
    view->setInitialProperties({{QStringLiteral("controller"), QVariant::fromValue(this)},
                                {QStringLiteral("settings"), QVariant::fromValue(settings())}});
    view->setSource(viewUrl);
    for (const QQmlError& error : view->errors())
        Log::error(Log::ui(), "设置窗口加载失败: %s", error.toString());
    // Centred once; later openings keep the place the user left it at.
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

void SettingsWindow::applyPanelSettings()
{
    panel.applyPanelSettings();
}

void SettingsWindow::openModelFolder()
{
    if (m_openModelFolder)
        m_openModelFolder();
}
