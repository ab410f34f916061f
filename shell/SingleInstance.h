#pragma once

#include <QObject>
#include <QString>

// One Tolkara per session: the first instance owns the session-bus name
// com.brisel.Tolkara; a later launch hands its command to it and exits.
class SingleInstance : public QObject
{
    Q_OBJECT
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
    // Gives the name up (before a relaunch starts the next instance).
    void release();

private:
    bool owned = false;
};
