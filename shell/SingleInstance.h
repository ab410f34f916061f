#pragma once

#include <QObject>
#include <QString>

// One Tolkara per session: the first instance owns the session-bus name
// com.brisel.Tolkara; a later launch asks it to show its panel and exits.
class SingleInstance : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "com.brisel.Tolkara")
public:
    static constexpr const char* serviceName = "com.brisel.Tolkara";
    static constexpr const char* objectPath = "/com/brisel/Tolkara";

    enum class Claim
    {
        First,
        AlreadyRunning,
        NoSessionBus
    };

    explicit SingleInstance(QObject* parent = nullptr);
    ~SingleInstance() override;

    // Takes the name for this process, or finds that another one holds it.
    Claim claim();
    // Asks the instance that holds the name to show its panel.
    static bool askRunningInstanceToShowPanel();
    // Gives the name up (before a relaunch starts the next instance).
    void release();

public slots:
    Q_SCRIPTABLE void ShowPanel();

signals:
    void showPanelRequested();

private:
    bool owned = false;
};
