#pragma once

#include "core/PlaybackApplication.h"
#include "session/AppCoordinator.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class PanelControl;
class QAction;
class QMenu;

// The tray icon's menu: status, session controls, quick settings, the panel
// switches, copy and export of the transcript, the windows and quit. Rebuilt
// from the coordinator, its store and the settings whenever it opens or one
// of them changes.
class TrayMenu : public QObject
{
    Q_OBJECT
public:
    struct Actions
    {
        std::function<void()> showSettings;
        std::function<void()> showOnboarding;
        std::function<void()> quit;
        // The applications playing now, for the "收听" choice; asked each
        // time that choice opens and while it stays open.
        std::function<QList<PlaybackApplication>()> playingApplications;
    };

    static QString suggestedExportName() { return QStringLiteral("interview-transcript.md"); }
    static QString statusLine(const AppCoordinator::State& state);
    static QString primaryTitle(const AppCoordinator::State& state);

    TrayMenu(AppCoordinator& coordinator, PanelControl& panel, Actions actions,
             QObject* parent = nullptr);
    ~TrayMenu() override;

    QMenu* menu() const;

public slots:
    void rebuild();
    void scheduleRebuild();
    // The plain-text transcript onto the clipboard ("复制本场记录").
    void copyTranscript();

protected:
    // An open menu holds the keyboard: the items' shortcuts are matched here.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QMenu* addChoice(const QString& title);
    QAction* addItem(QMenu* into, const QString& title, std::function<void()> action);
    void addDisplayModeChoice();
    void addLanguageChoice(const QString& title, bool sources);
    void addCaptureTargetChoice();
    // Without asking, only the whole system sound and the chosen application.
    void fillCaptureTargets(QMenu* choice, bool askPlaying);
    void addCheckItem(const QString& name, const QString& title, bool checked,
                      std::function<void(bool)> set);

    AppCoordinator& coordinator;
    PanelControl& panel;
    Actions actions;
    std::unique_ptr<QMenu> m_menu;
    std::vector<QMenu*> choices;
    bool rebuildPending = false;
};
