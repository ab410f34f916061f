#include "ui/SvgIcon.h"

#include "core/Log.h"

#include <QImage>
#include <QPainter>
#include <QQmlFile>
#include <QQuickWindow>
#include <QtMath>

SvgIcon::SvgIcon(QQuickItem* parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
    connect(this, &QQuickItem::widthChanged, this, [this] { update(); });
    connect(this, &QQuickItem::heightChanged, this, [this] { update(); });
}

void SvgIcon::setSource(const QUrl& source)
{
    if (source == m_source)
        return;
    m_source = source;
    if (!renderer.load(QQmlFile::urlToLocalFileOrQrc(source)))
        Log::error(Log::ui(), "图标无法加载: %s", source.toString());
    update();
    emit sourceChanged();
}

void SvgIcon::setColor(const QColor& color)
{
    if (color == m_color)
        return;
    m_color = color;
    update();
    emit colorChanged();
}

void SvgIcon::paint(QPainter* painter)
{
    if (!renderer.isValid() || width() <= 0 || height() <= 0)
        return;
    const qreal scale = window() ? window()->effectiveDevicePixelRatio() : 1.0;
    QImage image(QSize(qCeil(width() * scale), qCeil(height() * scale)),
                 QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter shape(&image);
        renderer.render(&shape);
        // Keep the icon's shape and coverage, take the colour from the item.
        shape.setCompositionMode(QPainter::CompositionMode_SourceIn);
        shape.fillRect(image.rect(), m_color);
    }
    painter->drawImage(QRectF(0, 0, width(), height()), image);
}
