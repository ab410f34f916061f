#include "session/CancellableSleep.h"

#include <utility>

CancellableSleep::CancellableSleep()
{
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&m_timer, &QTimer::timeout, [this] {
        if (auto sleeper = std::exchange(m_sleeper, nullptr))
            sleeper.resume();
    });
}

void CancellableSleep::Awaiter::await_suspend(std::coroutine_handle<> sleeper)
{
    sleep->m_sleeper = sleeper;
    sleep->m_timer.start(duration);
}

void CancellableSleep::wake()
{
    // Resuming from the event loop rather than here keeps the sleeper off the
    // caller's stack.
    if (m_sleeper)
        m_timer.start(0);
}
