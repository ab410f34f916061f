#pragma once

#include "core/AsyncStream.h"

#include <QCoroTask>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <variant>

// Runs work on another thread (dispatch hands the job to one) and resumes the
// awaiting coroutine on its own thread, which needs an event loop. What work
// throws is rethrown to the awaiter.
template <typename Work>
QCoro::Task<std::invoke_result_t<Work>>
callInBackground(std::function<void(std::function<void()>)> dispatch, Work work)
{
    using Result = std::invoke_result_t<Work>;
    using Value = std::conditional_t<std::is_void_v<Result>, std::monostate, Result>;
    using Outcome = std::variant<Value, std::exception_ptr>;
    auto channel = std::make_shared<AsyncStream<Outcome>>();
    dispatch([channel, work = std::move(work)]() mutable {
        try {
            if constexpr (std::is_void_v<Result>) {
                work();
                channel->push(Outcome(std::in_place_index<0>));
            } else {
                channel->push(Outcome(std::in_place_index<0>, work()));
            }
        } catch (...) {
            channel->push(Outcome(std::in_place_index<1>, std::current_exception()));
        }
    });
    std::optional<Outcome> outcome = co_await channel->next();
    if (outcome->index() == 1)
        std::rethrow_exception(std::get<1>(*outcome));
    if constexpr (!std::is_void_v<Result>)
        co_return std::move(std::get<0>(*outcome));
}
