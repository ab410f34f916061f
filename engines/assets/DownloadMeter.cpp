#include "engines/assets/DownloadMeter.h"

bool DownloadMeter::update(qint64 received, qint64 total, Clock::time_point now)
{
    // A server that sends the whole file again takes the count back down:
    // earlier samples no longer measure anything.
    if (received < m_received)
        m_samples.clear();
    m_received = received;
    m_total = total;
    m_samples.emplace_back(now, received);
    while (m_samples.size() > 2 && now - m_samples[1].first >= speedWindow)
        m_samples.pop_front();

    const bool complete = total > 0 && received >= total;
    const bool due =
        !m_lastReport || now - *m_lastReport >= reportInterval || (complete && !m_completeReported);
    if (!due)
        return false;
    m_lastReport = now;
    m_completeReported = complete;
    return true;
}

double DownloadMeter::bytesPerSecond() const
{
    if (m_samples.size() < 2)
        return 0;
    const auto& [firstTime, firstBytes] = m_samples.front();
    const auto& [lastTime, lastBytes] = m_samples.back();
    const double seconds = std::chrono::duration<double>(lastTime - firstTime).count();
    return seconds > 0 ? double(lastBytes - firstBytes) / seconds : 0;
}
