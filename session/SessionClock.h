#pragma once

#include <QDateTime>

#include <functional>

// Session time: seconds from the session start to the current wall-clock
// time. The time source can be replaced so that tests control it.
class SessionClock
{
public:
    using Source = std::function<QDateTime()>;

    explicit SessionClock(Source now = &QDateTime::currentDateTime);

    QDateTime now() const { return m_now(); }
    // Makes the current time the session start.
    void restart();
    QDateTime sessionStart() const { return m_sessionStart; }
    double elapsed() const;

private:
    Source m_now;
    QDateTime m_sessionStart;
};
