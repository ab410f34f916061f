#pragma once

#include <QCoroThread>
#include <QThread>

#include <exception>
#include <memory>

// Runs blocking work (hashing, unpacking) on a thread of its own so that the
// main thread stays responsive; its exception is rethrown to the caller.
template <typename Job> QCoro::Task<> runOffMainThread(Job job)
{
    std::exception_ptr failure;
    std::unique_ptr<QThread> thread(QThread::create([&job, &failure] {
        try {
            job();
        } catch (...) {
            failure = std::current_exception();
        }
    }));
    thread->start();
    co_await qCoro(thread.get()).waitForFinished();
    thread->wait();
    if (failure)
        std::rethrow_exception(failure);
}
