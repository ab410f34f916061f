#include "ui/WindowResizeArea.h"

#include <QQuickWindow>

namespace {

Qt::CursorShape cursorFor(Qt::Edges edges)
{
    const bool horizontal = edges & (Qt::LeftEdge | Qt::RightEdge);
    const bool vertical = edges & (Qt::TopEdge | Qt::BottomEdge);
    if (horizontal && vertical) {
        const bool falling =
            edges == (Qt::TopEdge | Qt::LeftEdge) || edges == (Qt::BottomEdge | Qt::RightEdge);
        return falling ? Qt::SizeFDiagCursor : Qt::SizeBDiagCursor;
    }
    return horizontal ? Qt::SizeHorCursor : Qt::SizeVerCursor;
}

// Moves the dragged edges by delta, keeping the opposite edges in place and
// the size at least minimum.
QRect resized(QRect frame, Qt::Edges edges, QPoint delta, QSize minimum)
{
    if (edges & Qt::LeftEdge)
        frame.setLeft(std::min(frame.left() + delta.x(), frame.right() + 1 - minimum.width()));
    if (edges & Qt::RightEdge)
        frame.setRight(std::max(frame.right() + delta.x(), frame.left() - 1 + minimum.width()));
    if (edges & Qt::TopEdge)
        frame.setTop(std::min(frame.top() + delta.y(), frame.bottom() + 1 - minimum.height()));
    if (edges & Qt::BottomEdge)
        frame.setBottom(std::max(frame.bottom() + delta.y(), frame.top() - 1 + minimum.height()));
    return frame;
}

} // namespace

WindowResizeArea::WindowResizeArea(QQuickItem* parent) : QQuickItem(parent)
{
    setAcceptedMouseButtons(Qt::LeftButton);
}

void WindowResizeArea::setEdges(Qt::Edges edges)
{
    if (edges == m_edges)
        return;
    m_edges = edges;
    setCursor(cursorFor(edges));
    emit edgesChanged();
}

void WindowResizeArea::mousePressEvent(QMouseEvent* event)
{
    event->accept();
    if (!window() || !m_edges || window()->startSystemResize(m_edges))
        return;
    drag = Drag{window()->geometry(), event->globalPosition()};
}

void WindowResizeArea::mouseMoveEvent(QMouseEvent* event)
{
    event->accept();
    if (!window() || !drag)
        return;
    const QPoint delta = (event->globalPosition() - drag->startPointer).toPoint();
    window()->setGeometry(resized(drag->startFrame, m_edges, delta, window()->minimumSize()));
}

void WindowResizeArea::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
    drag.reset();
}

void WindowResizeArea::mouseUngrabEvent()
{
    drag.reset();
}
