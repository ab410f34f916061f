#pragma once

#include <QCoroTask>
#include <QObject>

#include <condition_variable>
#include <coroutine>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

// One background thread that runs engine work one job at a time. A job's
// completion resumes its awaiting coroutine on the thread that awaited it.
class TranslationWorker
{
public:
    TranslationWorker();
    ~TranslationWorker();

    TranslationWorker(const TranslationWorker&) = delete;
    TranslationWorker& operator=(const TranslationWorker&) = delete;

    // Runs work on the worker thread; its exception travels to the awaiter.
    // Work not started before stop() fails with the cancellation error.
    QCoro::Task<> run(std::function<void()> work);

    // Lets the job under way finish, fails the ones not started and joins the
    // thread. Safe to call more than once.
    void stop();

    // The error of work that was cancelled before it could finish.
    static std::exception_ptr cancelledError();

private:
    struct Job
    {
        std::function<void()> work;
        std::function<void(std::exception_ptr)> done;
    };

    // What one run() hands to the worker and gets back.
    struct Errand
    {
        std::function<void()> work;
        std::exception_ptr error;
        std::unique_ptr<QObject> anchor;
    };

    // Kept trivially copyable: g++ 12 mishandles awaiters with members that
    // own resources.
    struct Handoff
    {
        TranslationWorker* worker;
        Errand* errand;

        bool await_ready() const noexcept { return false; }
        bool await_suspend(std::coroutine_handle<> awaiting);
        void await_resume() const noexcept {}
    };

    bool enqueue(Job job);
    void loop();

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<Job> m_jobs;
    bool m_stopping = false;
    std::thread m_thread;
};
