#pragma once

#include <QPoint>
#include <QSize>
#include <QString>
#include <QVariantMap>

#include <memory>
#include <optional>

class QQuickView;
class QUrl;

// A window of one QML view with a title and a close button, neither resizable
// nor minimisable. Made once and kept: closing only hides it. It opens centred
// on the primary screen, later where it was when it was closed.
class FixedSizeWindow
{
public:
    FixedSizeWindow();
    ~FixedSizeWindow();

    // The view, or null before make().
    QQuickView* view() const;
    // Makes the view; each error loading source is logged after failureMessage.
    void make(const QString& title, QSize size, const QUrl& source,
              const QVariantMap& initialProperties, const QString& failureMessage);
    // Shows the made view, raised and active.
    void show();

private:
    // Before the view: hiding it on its destruction still writes here.
    std::optional<QPoint> m_lastPosition;
    std::unique_ptr<QQuickView> m_view;
};
