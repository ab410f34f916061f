#pragma once

#include "core/PlaybackApplication.h"
#include "core/SessionPresenters.h"
#include "engines/audio/SoundServerStatus.h"
#include "engines/audio/SoundServerSubscription.h"

#include <QCoroTask>
#include <QList>
#include <QObject>

#include <cstdint>
#include <memory>

class Worker;

// The one long-lived connection to the sound server (a subscription, made and
// made again on a thread of its own) and, on the main thread, what it last
// heard: whether the server can be reached with a default output that has a
// monitor, and which applications play. Follows the server's events. A
// connection that breaks reads as unreachable at once and is made again in
// the background at growing delays (0.5 s doubling up to 8 s). Nothing here
// waits for the server.
class SoundServerWatch : public QObject, public SoundServerCheck
{
    Q_OBJECT
    Q_PROPERTY(bool reachable READ reachable NOTIFY statusChanged)
    Q_PROPERTY(QList<PlaybackApplication> playingApplications READ playingApplications NOTIFY
                   playingApplicationsChanged)

public:
    explicit SoundServerWatch(QObject* parent = nullptr);
    // Stops the thread: a connection attempt under way ends first, within
    // the connection's timeout (2 s).
    ~SoundServerWatch() override;

    // False until the first answer.
    bool hasAnswered() const { return m_answered; }
    bool reachable() const { return m_status.isUsable(); }
    const SoundServerStatus& status() const { return m_status; }
    // None while the server cannot be reached.
    QList<PlaybackApplication> playingApplications() const { return m_playing; }

    // The latest answer; only the first is awaited, for at most about 3 s.
    QCoro::Task<bool> isSoundServerReachable() override;
    // The first-run window's prompt: asks again now (connecting at once when
    // not connected), awaits the next answer and logs it; true when the
    // server is usable. Never throws.
    QCoro::Task<bool> recheck();

signals:
    // Some part of status() changed, or the first answer came.
    void statusChanged();
    void playingApplicationsChanged();
    // Every answer, changed or not.
    void answered();

private:
    using Answer = SoundServerSubscription::Answer;

    // On the worker.
    void connectNow();
    void askAgain();
    void connectionBroke(std::uint64_t connection, const QString& reason);
    void retryLater();
    // From any thread: the answer goes to the main thread.
    void publish(Answer answer);
    void take(const Answer& answer);

    SoundServerStatus m_status;
    QList<PlaybackApplication> m_playing;
    bool m_answered = false;
    // The worker's, and the destructor's once the worker has stopped.
    std::unique_ptr<SoundServerSubscription> m_subscription;
    std::uint64_t m_connection = 0; // the number of m_subscription
    std::uint64_t m_retry = 0;      // the retry due; an older one gives up
    int m_failures = 0;             // failed attempts in a row
    std::unique_ptr<Worker> m_worker;
};
