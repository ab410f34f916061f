#include "session/TaskHandle.h"

#include <utility>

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
