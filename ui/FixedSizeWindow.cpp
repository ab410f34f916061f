#include "ui/FixedSizeWindow.h"

#include "core/Log.h"
#include "ui/QmlTypes.h"

#include <QGuiApplication>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QScreen>
#include <QtMath>

#include <algorithm>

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
    // The size suits the Chinese texts; a longer translation makes the window
    // taller while it needs to be, rather than cutting off its last lines.
    if (QQuickItem* root = view->rootObject()) {
        QObject::connect(root, &QQuickItem::implicitHeightChanged, view, [view, root, size] {
            const int height = std::max(size.height(), qCeil(root->implicitHeight()));
            if (height == view->height())
                return;
            view->setMinimumHeight(height);
            view->setMaximumHeight(height);
            view->resize(view->width(), height);
        });
    }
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
