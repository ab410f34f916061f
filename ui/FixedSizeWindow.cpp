#include "ui/FixedSizeWindow.h"

#include "core/Log.h"
#include "ui/QmlTypes.h"

#include <QGuiApplication>
#include <QQmlEngine>
#include <QQuickView>
#include <QScreen>

FixedSizeWindow::FixedSizeWindow() = default;

FixedSizeWindow::~FixedSizeWindow() = default;

QQuickView* FixedSizeWindow::view() const
{
    return m_view.get();
}

void FixedSizeWindow::make(const QString& title, QSize size, const QUrl& source,
                           const QVariantMap& initialProperties, const QString& failureMessage)
{
    QmlTypes::registerAll();
    m_view = std::make_unique<QQuickView>();
    QQuickView* view = m_view.get();
    view->setFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    view->setTitle(title);
    view->setMinimumSize(size);
    view->setMaximumSize(size);
    view->resize(size);
    view->setResizeMode(QQuickView::SizeRootObjectToView);
    view->engine()->addImportPath(QStringLiteral("qrc:/"));
    view->setInitialProperties(initialProperties);
    view->setSource(source);
    for (const QQmlError& error : view->errors())
        Log::error(Log::ui(), "%s: %s", failureMessage, error.toString());
    QObject::connect(view, &QWindow::visibleChanged, view, [this, view](bool visible) {
        if (!visible)
            m_lastPosition = view->position();
    });
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        view->setPosition(area.center() - QPoint(size.width() / 2, size.height() / 2));
    }
}

void FixedSizeWindow::show()
{
    if (m_lastPosition)
        m_view->setPosition(*m_lastPosition);
    m_view->show();
    m_view->raise();
    m_view->requestActivate();
}
