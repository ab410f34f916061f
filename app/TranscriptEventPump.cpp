#include "app/TranscriptEventPump.h"

namespace {

QCoro::Task<> run(std::shared_ptr<TranscriptEventStream> events, TaskHandle task,
                  TranscriptEventPump::Handler handler)
{
    while (!task.isCancelled()) {
        const std::optional<TranscriptEvent> event = co_await events->next();
        if (!event || task.isCancelled() || !handler(*event))
            break;
    }
}

} // namespace

TaskHandle TranscriptEventPump::start(std::shared_ptr<TranscriptEventStream> events,
                                      Handler handler)
{
    TaskHandle task([weak = std::weak_ptr<TranscriptEventStream>(events)] {
        if (auto stream = weak.lock())
            stream->finish();
    });
    run(std::move(events), task, std::move(handler));
    return task;
}
