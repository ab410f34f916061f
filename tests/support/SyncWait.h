#pragma once

#include <QCoroTask>

#include <exception>
#include <type_traits>
#include <utility>
#include <variant>

// QCoro::waitFor never returns when the task throws; this one rethrows.
template <typename T> T syncWait(QCoro::Task<T> task)
{
    using Value = std::conditional_t<std::is_void_v<T>, std::monostate, T>;
    auto guarded =
        [](QCoro::Task<T> inner) -> QCoro::Task<std::variant<Value, std::exception_ptr>> {
        try {
            if constexpr (std::is_void_v<T>) {
                co_await std::move(inner);
                co_return std::variant<Value, std::exception_ptr>(std::in_place_index<0>);
            } else {
                co_return std::variant<Value, std::exception_ptr>(std::in_place_index<0>,
                                                                  co_await std::move(inner));
            }
        } catch (...) {
            co_return std::variant<Value, std::exception_ptr>(std::in_place_index<1>,
                                                              std::current_exception());
        }
    };
    auto outcome = QCoro::waitFor(guarded(std::move(task)));
    if (outcome.index() == 1)
        std::rethrow_exception(std::get<1>(outcome));
    if constexpr (!std::is_void_v<T>)
        return std::move(std::get<0>(outcome));
}
