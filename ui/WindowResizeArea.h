#pragma once

#include <QPointF>
#include <QQuickItem>
#include <QRect>

#include <optional>

// An edge or corner strip that resizes its window. The window system's own
// resize is used where it offers one; without a window manager that supports
// it, the strip resizes the window itself, never below its minimum size.
class WindowResizeArea : public QQuickItem
{
    Q_OBJECT
    Q_PROPERTY(Qt::Edges edges READ edges WRITE setEdges NOTIFY edgesChanged)

public:
    explicit WindowResizeArea(QQuickItem* parent = nullptr);

    Qt::Edges edges() const { return m_edges; }
    void setEdges(Qt::Edges edges);

signals:
    void edgesChanged();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseUngrabEvent() override;

private:
    struct Drag
    {
        QRect startFrame;
        QPointF startPointer;
    };

    Qt::Edges m_edges;
    std::optional<Drag> drag;
};
