#pragma once

#include "core/AsyncStream.h"

#include <QThread>

#include <exception>
#include <memory>

// Runs blocking work (hashing, unpacking) on a thread of its own so that the
// main thread stays responsive; its exception is rethrown to the caller.
// The job itself reports its end: waiting for QThread::finished would miss a
// thread that ends before the wait begins.
template <typename Job> QCoro::Task<> runOffMainThread(Job job)
{
    std::exception_ptr failure;
    auto done = std::make_shared<AsyncStream<bool>>();
    std::unique_ptr<QThread> thread(QThread::create([&job, &failure, done] {
        try {
            job();
        } catch (...) {
            failure = std::current_exception();
        }
        done->push(true);
    }));
    thread->start();
    co_await done->next();
    thread->wait();
    if (failure)
        std::rethrow_exception(failure);
}
