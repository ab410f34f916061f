#pragma once

#include <QCoroTask>

#include <exception>

// How an awaited operation ended: with an error, or without (null). Lets a
// coroutine await more in answer to a failure, which a catch block cannot.
struct Outcome
{
    std::exception_ptr failure;
};

QCoro::Task<Outcome> outcomeOf(QCoro::Task<> operation);
