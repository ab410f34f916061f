#include "engines/audio/SoundServerWatch.h"

#include "core/Log.h"
#include "core/TolkaraError.h"
#include "core/Worker.h"

#include <QCoroSignal>

#include <algorithm>
#include <chrono>
#include <utility>

using namespace std::chrono_literals;

namespace {

constexpr auto connectTimeout = 2s;
// A first attempt against a server that accepts but does not answer ends
// with the connection's timeout.
constexpr auto firstAnswerWait = connectTimeout + 1s;

// 0.5 s, doubling up to 8 s.
std::chrono::milliseconds retryDelay(int attempt)
{
    return 500ms * (1 << (std::clamp(attempt, 1, 5) - 1));
}

} // namespace

SoundServerWatch::SoundServerWatch(QObject* parent)
    : QObject(parent), m_worker(std::make_unique<Worker>(QStringLiteral("tolkara-sound")))
{
    m_worker->post([this] { connectNow(); });
}

SoundServerWatch::~SoundServerWatch()
{
    m_worker->stop();
    m_subscription.reset();
}

QCoro::Task<bool> SoundServerWatch::isSoundServerReachable()
{
    if (!m_answered)
        co_await qCoro(this, &SoundServerWatch::answered, firstAnswerWait);
    co_return reachable();
}

QCoro::Task<bool> SoundServerWatch::recheck()
{
    Log::info(Log::ui(), "请求系统音频访问：preflight=%s", reachable());
    // There is no prompt to show: asking again is the request.
    m_worker->post([this] { askAgain(); });
    co_await qCoro(this, &SoundServerWatch::answered, firstAnswerWait);
    const bool usable = reachable();
    Log::info(Log::ui(), "系统音频访问请求 返回 %s", usable);
    if (usable) {
        Log::info(Log::ui(), "声音服务可用，输出设备数量 %ld", qint64(m_status.outputCount));
        co_return true;
    }
    Log::error(Log::ui(), "声音服务被拒或不可用: %s", m_status.errorText);
    co_return false;
}

void SoundServerWatch::connectNow()
{
    ++m_retry;
    const std::uint64_t connection = m_connection + 1;
    try {
        m_subscription = std::make_unique<SoundServerSubscription>(
            connectTimeout, [this](const Answer& answer) { publish(answer); },
            [this, connection](const QString& reason) {
                m_worker->post([this, connection, reason] { connectionBroke(connection, reason); });
            });
    } catch (const PlatformError& error) {
        Answer unreachable;
        unreachable.status.errorText = error.description();
        publish(std::move(unreachable));
        retryLater();
        return;
    }
    m_connection = connection;
    m_failures = 0;
}

void SoundServerWatch::askAgain()
{
    if (m_subscription) {
        m_subscription->refresh();
        return;
    }
    m_failures = 0;
    connectNow();
}

void SoundServerWatch::connectionBroke(std::uint64_t connection, const QString& reason)
{
    if (connection != m_connection || !m_subscription)
        return;
    m_subscription.reset();
    Answer unreachable;
    unreachable.status.errorText = reason;
    publish(std::move(unreachable));
    retryLater();
}

void SoundServerWatch::retryLater()
{
    const std::uint64_t retry = ++m_retry;
    m_worker->postAt(Worker::Clock::now() + retryDelay(++m_failures), [this, retry] {
        if (retry == m_retry)
            connectNow();
    });
}

void SoundServerWatch::publish(Answer answer)
{
    QMetaObject::invokeMethod(
        this, [this, answer = std::move(answer)] { take(answer); }, Qt::QueuedConnection);
}

void SoundServerWatch::take(const Answer& answer)
{
    const bool first = !std::exchange(m_answered, true);
    if (first || answer.status != m_status) {
        const SoundServerStatus before = std::exchange(m_status, answer.status);
        if (first || before.isUsable() != reachable() || before.errorText != m_status.errorText) {
            if (reachable())
                Log::info(Log::audio(), "声音服务检测：可用，默认输出 %s", m_status.defaultOutput);
            else
                Log::info(Log::audio(), "声音服务检测：不能用，%s", m_status.errorText);
        }
        emit statusChanged();
    }
    if (answer.playing != m_playing) {
        m_playing = answer.playing;
        emit playingApplicationsChanged();
    }
    emit answered();
}
