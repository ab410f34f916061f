#pragma once

#include "core/Translator.h"
#include "session/TaskHandle.h"
#include "text/Sentence.h"

#include <QCoroTask>

#include <functional>
#include <memory>

class CaptionStore;

// Translates the session's finished sentences one at a time, in the order
// they are pushed, and writes each result, or a failure mark, onto the
// sentence's line. Holds the sentence queue (unbounded). Main thread only.
class TranslationPump
{
public:
    // The store to write into, looked up for every sentence; null skips the
    // sentence (its session is gone).
    using StoreLookup = std::function<CaptionStore*()>;

    TranslationPump(std::shared_ptr<Translator> translator, StoreLookup store);
    // Cancels.
    ~TranslationPump();
    TranslationPump(const TranslationPump&) = delete;
    TranslationPump& operator=(const TranslationPump&) = delete;

    // Ignored once the pump drains or is cancelled.
    void push(const Sentence& sentence);
    // Takes no more sentences and returns once every one pushed has its
    // translation or its failure mark: at once when none is left.
    QCoro::Task<> drain();
    // Ends the pump: a translation in flight still lands on its line, the
    // queued ones are left.
    void cancel();
    const TaskHandle& task() const;

private:
    struct Run;
    static QCoro::Task<> translateQueued(std::shared_ptr<Run> run);

    std::shared_ptr<Run> m_run;
};
