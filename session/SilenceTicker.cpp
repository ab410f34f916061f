#include "session/SilenceTicker.h"

#include "session/CancellableSleep.h"

#include <QCoroTask>

#include <memory>

namespace {

QCoro::Task<> run(std::shared_ptr<CancellableSleep> sleep, TaskHandle task,
                  std::function<bool()> tick, std::chrono::milliseconds interval)
{
    while (!task.isCancelled()) {
        co_await sleep->sleepFor(interval);
        if (task.isCancelled() || !tick())
            break;
    }
    task.markFinished();
}

} // namespace

TaskHandle SilenceTicker::start(std::function<bool()> tick, std::chrono::milliseconds interval)
{
    auto sleep = std::make_shared<CancellableSleep>();
    TaskHandle task([weak = std::weak_ptr<CancellableSleep>(sleep)] {
        if (auto sleeping = weak.lock())
            sleeping->wake();
    });
    run(std::move(sleep), task, std::move(tick), interval);
    return task;
}
