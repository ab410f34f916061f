#include "tests/session/testengines/ScriptedStep.h"

#include <utility>

void ScriptedStep::succeed()
{
    m_mode = Mode::Succeed;
}

void ScriptedStep::failWith(std::exception_ptr error)
{
    m_mode = Mode::Fail;
    m_error = std::move(error);
}

void ScriptedStep::suspend()
{
    m_mode = Mode::Suspend;
}

QCoro::Task<> ScriptedStep::run()
{
    ++m_calls;
    switch (m_mode) {
    case Mode::Succeed:
        co_return;
    case Mode::Fail:
        std::rethrow_exception(m_error);
    case Mode::Suspend:
        co_await Wait{this};
        if (auto error = std::exchange(m_releaseError, nullptr))
            std::rethrow_exception(error);
        co_return;
    }
}

void ScriptedStep::release(std::exception_ptr error)
{
    if (auto waiting = std::exchange(m_waiting, nullptr)) {
        m_releaseError = std::move(error);
        waiting.resume();
    }
}
