#include "session/TranslationPump.h"

#include "core/AsyncStream.h"
#include "core/Log.h"
#include "core/TolkaraError.h"
#include "text/CaptionStore.h"

#include <QPointer>

// Shared with the running coroutine, which outlives the pump by the
// translation it may still wait for.
struct TranslationPump::Run
{
    std::shared_ptr<Translator> translator;
    StoreLookup store;
    std::shared_ptr<AsyncStream<Sentence>> queue = std::make_shared<AsyncStream<Sentence>>();
    TaskHandle task;
    bool translating = false;
};

TranslationPump::TranslationPump(std::shared_ptr<Translator> translator, StoreLookup store)
    : m_run(std::make_shared<Run>())
{
    m_run->translator = std::move(translator);
    m_run->store = std::move(store);
    m_run->task = TaskHandle([queue = std::weak_ptr(m_run->queue)] {
        if (auto sentences = queue.lock())
            sentences->finish();
    });
    translateQueued(m_run);
}

TranslationPump::~TranslationPump()
{
    cancel();
}

void TranslationPump::push(const Sentence& sentence)
{
    m_run->queue->push(sentence);
}

QCoro::Task<> TranslationPump::drain()
{
    const std::shared_ptr<Run> run = m_run;
    run->queue->finish();
    if (run->queue->isEmpty() && !run->translating)
        co_return;
    co_await run->task.finished();
}

void TranslationPump::cancel()
{
    m_run->task.cancel();
}

const TaskHandle& TranslationPump::task() const
{
    return m_run->task;
}

QCoro::Task<> TranslationPump::translateQueued(std::shared_ptr<Run> run)
{
    const TaskHandle task = run->task;
    while (!task.isCancelled()) {
        const std::optional<Sentence> sentence = co_await run->queue->next();
        if (!sentence || task.isCancelled())
            break;
        QPointer<CaptionStore> store = run->store();
        if (!store)
            continue;
        QString translation;
        std::exception_ptr failure;
        run->translating = true;
        try {
            translation = co_await run->translator->translate(sentence->text);
        } catch (...) {
            failure = std::current_exception();
        }
        run->translating = false;
        if (failure)
            Log::error(Log::translate(), "翻译失败: %s", errorDescription(failure));
        if (!store)
            continue;
        if (failure)
            store->markTranslationFailed(sentence->id);
        else
            store->setTranslation(sentence->id, translation);
    }
    task.markFinished();
}
