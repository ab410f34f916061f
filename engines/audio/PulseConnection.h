#pragma once

#include <QString>

#include <pulse/context.h>
#include <pulse/thread-mainloop.h>

#include <chrono>
#include <functional>
#include <optional>

// A client connection to the sound server on a libpulse threaded main loop of
// its own. Every wait is bounded by one deadline, set when connecting, so that
// a server that stopped answering cannot hold the caller.
class PulseConnection
{
public:
    // The loop lock; callbacks of this connection run while it is held.
    class Lock
    {
    public:
        explicit Lock(PulseConnection& connection);
        ~Lock();
        Lock(const Lock&) = delete;
        Lock& operator=(const Lock&) = delete;

    private:
        pa_threaded_mainloop* m_loop;
    };

    // Connects (never spawning a server); throws PlatformError with the
    // server's error text when it cannot be reached before the timeout.
    PulseConnection(const char* clientName, std::chrono::milliseconds timeout);
    // Disconnects without waiting for the server and ends the loop thread.
    // Never call it on the loop thread.
    ~PulseConnection();
    PulseConnection(const PulseConnection&) = delete;
    PulseConnection& operator=(const PulseConnection&) = delete;

    pa_context* context() const { return m_context; }
    pa_threaded_mainloop* loop() const { return m_loop; }

    // With the lock held: waits until done() holds; throws PlatformError when
    // the deadline passes or the connection fails first.
    void wait(const std::function<bool()>& done);
    // With the lock held: runs an operation to its end (see wait()).
    void complete(pa_operation* operation);
    // With the lock held: wakes wait().
    void wake();
    // With the lock held: from now on waits are no longer bounded.
    void clearDeadline();
    // With the lock held: the server's text for the connection's last error.
    QString errorText() const;

    // With the lock held (both): introspection, bounded by the deadline.
    QString defaultSinkName();
    // The sink's monitor source (empty when it has none); none without such a sink.
    std::optional<QString> sinkMonitor(const QString& name);

    // Called on the loop thread, lock held, when the connection breaks after
    // it was established.
    void setFailureHandler(std::function<void(const QString& reason)> handler);

private:
    void teardown();
    static void onStateChanged(pa_context* context, void* self);
    static void onDeadline(pa_mainloop_api*, pa_time_event*, const struct timeval*, void* self);

    pa_threaded_mainloop* m_loop = nullptr;
    pa_context* m_context = nullptr;
    pa_time_event* m_deadline = nullptr;
    bool m_timedOut = false;
    bool m_connected = false;
    std::function<void(const QString&)> m_onFailure;
};
