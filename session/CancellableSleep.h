#pragma once

#include <QTimer>

#include <chrono>
#include <coroutine>

// A sleep on the main thread's monotonic precise timer that can be cut
// short. One sleeper at a time.
class CancellableSleep
{
public:
    CancellableSleep();
    CancellableSleep(const CancellableSleep&) = delete;
    CancellableSleep& operator=(const CancellableSleep&) = delete;

    struct Awaiter
    {
        CancellableSleep* sleep;
        std::chrono::milliseconds duration;
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> sleeper);
        void await_resume() const noexcept {}
    };

    // Resumes after duration, or on the next event-loop turn after wake().
    Awaiter sleepFor(std::chrono::milliseconds duration) { return {this, duration}; }
    void wake();

private:
    QTimer m_timer;
    std::coroutine_handle<> m_sleeper;
};
