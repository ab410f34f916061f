#include "session/Outcome.h"

QCoro::Task<Outcome> outcomeOf(QCoro::Task<> operation)
{
    try {
        co_await std::move(operation);
    } catch (...) {
        co_return Outcome{std::current_exception()};
    }
    co_return Outcome{};
}
