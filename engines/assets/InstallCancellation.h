#pragma once

#include "engines/assets/ModelStoreError.h"

#include <QString>

#include <atomic>
#include <functional>
#include <utility>

// Lets the store stop an install from outside the coroutine that runs it:
// the step under way on the main thread (a transfer) sets how it is stopped;
// work on other threads (hashing, unpacking) asks between chunks.
class InstallCancellation
{
public:
    // Any thread.
    bool isCancelled() const { return m_cancelled.load(std::memory_order_relaxed); }
    // Any thread: ends the install of the pack id where it stands.
    void throwIfCancelled(const QString& id) const
    {
        if (isCancelled())
            throw ModelStoreError::cancelled(id);
    }
    // Main thread, like setStop().
    void cancel()
    {
        if (m_cancelled.exchange(true, std::memory_order_relaxed))
            return;
        if (m_stop)
            m_stop();
    }
    // How to stop the step under way; empty once it is over.
    void setStop(std::function<void()> stop) { m_stop = std::move(stop); }

private:
    std::atomic<bool> m_cancelled{false};
    std::function<void()> m_stop;
};
