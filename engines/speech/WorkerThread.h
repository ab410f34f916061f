#pragma once

#include "core/AsyncStream.h"

#include <QCoroTask>
#include <QObject>
#include <QThread>

#include <exception>
#include <functional>
#include <memory>
#include <type_traits>
#include <variant>

// A thread with its own event loop that runs jobs one at a time, in order.
class WorkerThread
{
public:
    explicit WorkerThread(const QString& name);
    // Lets the queued jobs run, then stops the thread.
    ~WorkerThread();
    WorkerThread(const WorkerThread&) = delete;
    WorkerThread& operator=(const WorkerThread&) = delete;

    // Fire and forget; the job runs on the worker.
    void post(std::function<void()> job);

    // Runs job on the worker; the caller resumes on its own thread with the
    // result, or the job's exception.
    template <typename T> QCoro::Task<T> run(std::function<T()> job)
    {
        using Value = std::conditional_t<std::is_void_v<T>, std::monostate, T>;
        using Outcome = std::variant<Value, std::exception_ptr>;
        auto done = std::make_shared<AsyncStream<Outcome>>();
        post([job = std::move(job), done] {
            try {
                if constexpr (std::is_void_v<T>) {
                    job();
                    done->push(Outcome{std::in_place_index<0>});
                } else {
                    done->push(Outcome{std::in_place_index<0>, job()});
                }
            } catch (...) {
                done->push(Outcome{std::in_place_index<1>, std::current_exception()});
            }
        });
        std::optional<Outcome> outcome = co_await done->next();
        if (outcome->index() == 1)
            std::rethrow_exception(std::get<1>(*outcome));
        if constexpr (!std::is_void_v<T>)
            co_return std::move(std::get<0>(*outcome));
    }

private:
    QThread m_thread;
    std::unique_ptr<QObject> m_context;
};
