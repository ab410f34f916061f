#pragma once

#include <QCoroTask>

#include <coroutine>
#include <exception>

// One asynchronous engine operation whose outcome the test decides: it
// succeeds, fails with a given error, or waits until the test releases it.
class ScriptedStep
{
public:
    ScriptedStep() = default;
    ScriptedStep(const ScriptedStep&) = delete;
    ScriptedStep& operator=(const ScriptedStep&) = delete;

    void succeed();
    template <typename Error> void fail(Error error) { failWith(std::make_exception_ptr(error)); }
    void failWith(std::exception_ptr error);
    void suspend();

    // What the engine operation awaits.
    QCoro::Task<> run();

    int calls() const { return m_calls; }
    bool isWaiting() const { return bool(m_waiting); }
    // Ends the waiting call, successfully or with error; the awaiting
    // coroutines continue before this returns. Later calls run as scripted
    // (suspend again unless the script was changed).
    void release(std::exception_ptr error = nullptr);

private:
    enum class Mode
    {
        Succeed,
        Fail,
        Suspend
    };

    struct Wait
    {
        ScriptedStep* step;
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> caller) { step->m_waiting = caller; }
        void await_resume() const noexcept {}
    };

    Mode m_mode = Mode::Succeed;
    std::exception_ptr m_error;
    std::exception_ptr m_releaseError;
    std::coroutine_handle<> m_waiting;
    int m_calls = 0;
};
