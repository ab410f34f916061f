#include "session/TranscriptEventPump.h"

namespace {

QCoro::Task<> run(std::shared_ptr<TranscriptEventStream> events, TaskHandle task,
                  TranscriptEventPump::Handler handler)
{
    while (!task.isCancelled()) {
        const std::optional<TranscriptEvent> event = co_await events->next();
        if (!event || task.isCancelled() || !handler(*event))
            break;
    }
    task.markFinished();
}

} // namespace

TaskHandle TranscriptEventPump::start(std::shared_ptr<TranscriptEventStream> events,
                                      Handler handler)
{
    // The recognizer's last words are usually in the stream by the time the
    // pump is cancelled (it has just finished), while the pump's own wake-up
    // may still be on its way: handle them here rather than drop them.
    TaskHandle task([weak = std::weak_ptr<TranscriptEventStream>(events), handler] {
        auto stream = weak.lock();
        if (!stream)
            return;
        stream->finish();
        while (const std::optional<TranscriptEvent> event = stream->tryNext())
            if (!handler(*event))
                break;
    });
    run(std::move(events), task, std::move(handler));
    return task;
}
