#include "engines/translation/TranslationWorker.h"

#include "core/TolkaraError.h"

#include <QCoreApplication>

#include <csignal>
#include <pthread.h>

TranslationWorker::TranslationWorker() : m_thread([this] { loop(); }) {}

TranslationWorker::~TranslationWorker()
{
    stop();
}

QCoro::Task<> TranslationWorker::run(std::function<void()> work)
{
    Errand errand{std::move(work), nullptr, nullptr};
    co_await Handoff{this, &errand};
    if (errand.error)
        std::rethrow_exception(errand.error);
}

void TranslationWorker::stop()
{
    std::deque<Job> abandoned;
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
        abandoned.swap(m_jobs);
    }
    m_wake.notify_all();
    if (m_thread.joinable() && m_thread.get_id() != std::this_thread::get_id())
        m_thread.join();
    for (Job& job : abandoned)
        job.done(cancelledError());
}

std::exception_ptr TranslationWorker::cancelledError()
{
    return std::make_exception_ptr(
        PlatformError(QCoreApplication::translate("TranslationWorker", "翻译已取消。")));
}

bool TranslationWorker::Handoff::await_suspend(std::coroutine_handle<> awaiting)
{
    // The anchor lives in the awaiting thread, so the resumption is queued there.
    Errand* const errand = this->errand;
    errand->anchor = std::make_unique<QObject>();
    QObject* target = errand->anchor.get();
    Job job{std::move(errand->work), [errand, target, awaiting](std::exception_ptr failure) {
                errand->error = std::move(failure);
                QMetaObject::invokeMethod(
                    target, [awaiting] { awaiting.resume(); }, Qt::QueuedConnection);
            }};
    if (worker->enqueue(std::move(job)))
        return true;
    errand->error = cancelledError();
    return false;
}

bool TranslationWorker::enqueue(Job job)
{
    {
        std::lock_guard lock(m_mutex);
        if (m_stopping)
            return false;
        m_jobs.push_back(std::move(job));
    }
    m_wake.notify_one();
    return true;
}

void TranslationWorker::loop()
{
    // A write to a pipe whose reader died must fail with EPIPE here instead of
    // ending the process; children get the default disposition back.
    sigset_t pipeSignal;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipeSignal, nullptr);

    for (;;) {
        Job job;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return m_stopping || !m_jobs.empty(); });
            if (m_jobs.empty())
                return;
            job = std::move(m_jobs.front());
            m_jobs.pop_front();
        }
        std::exception_ptr failure;
        try {
            job.work();
        } catch (...) {
            failure = std::current_exception();
        }
        job.done(std::move(failure));
    }
}
