#include "session/SessionClock.h"

#include <utility>

SessionClock::SessionClock(Source now) : m_now(std::move(now)), m_sessionStart(m_now()) {}

void SessionClock::restart()
{
    m_sessionStart = m_now();
}

double SessionClock::elapsed() const
{
    return m_sessionStart.msecsTo(m_now()) / 1000.0;
}
