#pragma once

#include <QPointF>
#include <QQuickItem>

#include <optional>

// Moves its window while the user drags inside it. On X11 the grabbed point
// stays under the pointer; where clients may not place their windows
// (Wayland) the compositor's own move takes over.
class WindowDragHandle : public QQuickItem
{
    Q_OBJECT

public:
    explicit WindowDragHandle(QQuickItem* parent = nullptr);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseUngrabEvent() override;

private:
    // Where the press landed, in window coordinates; absent between drags.
    std::optional<QPointF> grabOffset;
};
