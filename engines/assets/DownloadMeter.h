#pragma once

#include <QtGlobal>

#include <chrono>
#include <deque>
#include <optional>
#include <utility>

// Follows one pack's download for the windows: the bytes so far, the whole
// length and the speed over the last seconds, and says when a report is due,
// so that a fast download does not flood them with events.
class DownloadMeter
{
public:
    using Clock = std::chrono::steady_clock;
    // At most ten reports a second, and always the one that completes it.
    static constexpr std::chrono::milliseconds reportInterval{100};
    static constexpr std::chrono::milliseconds speedWindow{2000};

    // received: bytes of the pack on disk, resumed ones included; total: its
    // whole length as best known. True when this update is to be reported.
    bool update(qint64 received, qint64 total, Clock::time_point now);

    qint64 received() const { return m_received; }
    qint64 total() const { return m_total; }
    // Over the last speedWindow; 0 until two updates lie apart in time.
    double bytesPerSecond() const;

private:
    qint64 m_received = 0;
    qint64 m_total = 0;
    std::deque<std::pair<Clock::time_point, qint64>> m_samples;
    std::optional<Clock::time_point> m_lastReport;
    bool m_completeReported = false;
};
