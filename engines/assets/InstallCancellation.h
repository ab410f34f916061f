#pragma once

#include <functional>
#include <utility>

// Lets the store stop an install from outside the coroutine that runs it:
// the step under way (a transfer) sets how it is stopped, later steps ask.
class InstallCancellation
{
public:
    bool isCancelled() const { return m_cancelled; }
    void cancel()
    {
        if (m_cancelled)
            return;
        m_cancelled = true;
        if (m_stop)
            m_stop();
    }
    // How to stop the step under way; empty once it is over.
    void setStop(std::function<void()> stop) { m_stop = std::move(stop); }

private:
    bool m_cancelled = false;
    std::function<void()> m_stop;
};
