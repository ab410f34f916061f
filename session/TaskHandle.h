#pragma once

#include <QCoroTask>

#include <functional>
#include <memory>

// The handle of a long-running main-thread task. Cancelling sets a flag the
// task checks whenever it resumes and wakes it if it is waiting, so that it
// ends at once. Copies share the same task.
class TaskHandle
{
public:
    // wakeUp resumes the task if it is suspended; it runs at most once.
    explicit TaskHandle(std::function<void()> wakeUp = {});

    void cancel() const;
    bool isCancelled() const;

    // Called by the task as it returns; whoever awaits finished() goes on.
    void markFinished() const;
    bool isFinished() const;
    // Resumes once the task has returned; at once when it has.
    QCoro::Task<> finished() const;

private:
    struct Shared;
    std::shared_ptr<Shared> m_shared;
};
