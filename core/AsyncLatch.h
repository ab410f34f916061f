#pragma once

#include "core/ResumeAnchor.h"

#include <QCoroTask>

#include <coroutine>

#include <memory>
#include <mutex>
#include <vector>

// Opens once, from any thread. Every coroutine waiting then resumes, on the
// thread that made the latch, through its event loop; once open, a wait
// returns at once. Hold it in a shared_ptr: a waiter keeps its own reference
// while it waits, since the first to resume may release every other owner.
class AsyncLatch
{
public:
    AsyncLatch() = default;
    AsyncLatch(const AsyncLatch&) = delete;
    AsyncLatch& operator=(const AsyncLatch&) = delete;

    void open()
    {
        std::vector<std::coroutine_handle<>> waiters;
        {
            std::lock_guard lock(m_mutex);
            if (m_open)
                return;
            m_open = true;
            waiters.swap(m_waiters);
        }
        for (const std::coroutine_handle<> waiter : waiters)
            QMetaObject::invokeMethod(
                m_anchor.get(), [waiter] { waiter.resume(); }, Qt::QueuedConnection);
    }

    bool isOpen() const
    {
        std::lock_guard lock(m_mutex);
        return m_open;
    }

    QCoro::Task<> wait() { co_await WaitForOpen{this}; }

private:
    struct WaitForOpen
    {
        AsyncLatch* latch;
        bool await_ready() const noexcept { return false; }
        bool await_suspend(std::coroutine_handle<> waiter)
        {
            std::lock_guard lock(latch->m_mutex);
            if (latch->m_open)
                return false;
            latch->m_waiters.push_back(waiter);
            return true;
        }
        void await_resume() const noexcept {}
    };

    mutable std::mutex m_mutex;
    bool m_open = false;
    std::vector<std::coroutine_handle<>> m_waiters;
    std::unique_ptr<ResumeAnchor> m_anchor = std::make_unique<ResumeAnchor>();
};
