#pragma once

#include <QQuickItem>
#include <QQuickView>
#include <QTest>

// Finding and pressing the items of a Qt Quick window the way a user would.
namespace WindowTesting {

inline QQuickItem* item(QQuickView* view, const char* name)
{
    return view->rootObject()->findChild<QQuickItem*>(QString::fromLatin1(name));
}

inline QPoint centreOf(QQuickItem* item)
{
    return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
}

inline void click(QQuickView* view, QQuickItem* item)
{
    QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, centreOf(item));
}

// Clicks a slider at a fraction of its length.
inline void clickAt(QQuickView* view, QQuickItem* slider, double fraction)
{
    const QPointF local(slider->width() * fraction, slider->height() / 2);
    QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, slider->mapToScene(local).toPoint());
}

// Whether the item and all its ancestors are visible.
inline bool isShown(QQuickItem* item)
{
    return item && item->isVisible();
}

} // namespace WindowTesting
