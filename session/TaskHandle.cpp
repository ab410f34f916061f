#include "session/TaskHandle.h"

#include <coroutine>
#include <utility>
#include <vector>

struct TaskHandle::Shared
{
    bool cancelled = false;
    bool finished = false;
    std::function<void()> wakeUp;
    std::vector<std::coroutine_handle<>> waiters;
};

TaskHandle::TaskHandle(std::function<void()> wakeUp) : m_shared(std::make_shared<Shared>())
{
    m_shared->wakeUp = std::move(wakeUp);
}

void TaskHandle::cancel() const
{
    if (m_shared->cancelled)
        return;
    m_shared->cancelled = true;
    if (auto wakeUp = std::exchange(m_shared->wakeUp, nullptr))
        wakeUp();
}

bool TaskHandle::isCancelled() const
{
    return m_shared->cancelled;
}

void TaskHandle::markFinished() const
{
    m_shared->finished = true;
    m_shared->wakeUp = nullptr;
    for (const std::coroutine_handle<> waiter : std::exchange(m_shared->waiters, {}))
        waiter.resume();
}

bool TaskHandle::isFinished() const
{
    return m_shared->finished;
}

QCoro::Task<> TaskHandle::finished() const
{
    struct UntilFinished
    {
        std::shared_ptr<Shared> shared;
        bool await_ready() const noexcept { return shared->finished; }
        void await_suspend(std::coroutine_handle<> waiter) { shared->waiters.push_back(waiter); }
        void await_resume() const noexcept {}
    };
    // Named: g++ 12 destroys a braced temporary in a co_await twice.
    UntilFinished untilFinished{m_shared};
    co_await untilFinished;
}
