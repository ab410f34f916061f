#pragma once

#include "session/AppCoordinator.h"

#include <QObject>
#include <QString>
#include <QSystemTrayIcon>

class QMenu;

// The tray icon: idle, active or error after the coordinator's state, with the
// tray menu on a right click (and a left click, where trays send one).
class TrayIcon : public QObject
{
    Q_OBJECT
public:
    // "idle", "active" or "error": the icon file is tray-<name>.svg.
    static QString iconName(AppCoordinator::StateKind state);
    static QString iconPath(const QString& name);

    TrayIcon(AppCoordinator& coordinator, QMenu* menu, QObject* parent = nullptr);

    QSystemTrayIcon& icon() { return trayIcon; }
    QString currentIconName() const { return shownIcon; }

private:
    void update();

    AppCoordinator& coordinator;
    QMenu* menu;
    QSystemTrayIcon trayIcon;
    QString shownIcon;
};
