#include "ui/WindowDragHandle.h"

#include "ui/WindowPlacement.h"

#include <QQuickWindow>

WindowDragHandle::WindowDragHandle(QQuickItem* parent) : QQuickItem(parent)
{
    setAcceptedMouseButtons(Qt::LeftButton);
}

void WindowDragHandle::mousePressEvent(QMouseEvent* event)
{
    event->accept();
    if (!WindowPlacement::clientsMayPlaceWindows()) {
        if (window())
            window()->startSystemMove();
        return;
    }
    grabOffset = event->scenePosition();
}

void WindowDragHandle::mouseMoveEvent(QMouseEvent* event)
{
    event->accept();
    if (!window() || !grabOffset)
        return;
    window()->setPosition((event->globalPosition() - *grabOffset).toPoint());
}

void WindowDragHandle::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
    grabOffset.reset();
}

void WindowDragHandle::mouseUngrabEvent()
{
    grabOffset.reset();
}
