#include "engines/audio/SoundServerSubscription.h"

#include "engines/audio/AudioCaptureError.h"
#include "engines/audio/PulseConnection.h"

#include <pulse/error.h>
#include <pulse/introspect.h>
#include <pulse/rtclock.h>
#include <pulse/subscribe.h>
#include <pulse/timeval.h>

#include <utility>

namespace {

constexpr auto events = pa_subscription_mask_t(
    PA_SUBSCRIPTION_MASK_SERVER | PA_SUBSCRIPTION_MASK_SINK | PA_SUBSCRIPTION_MASK_SINK_INPUT);
// A ping still unanswered one period later: the server stopped answering.
constexpr pa_usec_t keepAlivePeriod = 3 * PA_USEC_PER_SEC;

} // namespace

SoundServerSubscription::SoundServerSubscription(std::chrono::milliseconds timeout,
                                                 AnswerHandler onAnswer, BreakHandler onBreak)
    : m_onAnswer(std::move(onAnswer)),
      m_pulse(std::make_unique<PulseConnection>("Tolkara", timeout))
{
    try {
        PulseConnection::Lock lock(*m_pulse);
        pa_context* context = m_pulse->context();
        pa_context_set_subscribe_callback(context, &SoundServerSubscription::onServerEvent, this);
        m_pulse->complete(pa_context_subscribe(context, events, nullptr, nullptr));
        ask();
        m_pulse->wait([this] { return m_answered || m_broken; });
        if (m_broken)
            throw PlatformError(m_pulse->errorText());
        m_pulse->clearDeadline();
        m_pulse->setFailureHandler([this](const QString& reason) { breakOff(reason); });
        // A failure before this point is the constructor's to throw.
        m_onBreak = std::move(onBreak);
        m_keepAlive = pa_context_rttime_new(context, pa_rtclock_now() + keepAlivePeriod,
                                            &SoundServerSubscription::onKeepAlive, this);
    } catch (...) {
        close();
        throw;
    }
}

SoundServerSubscription::~SoundServerSubscription()
{
    close();
}

void SoundServerSubscription::close()
{
    PulseConnection::Lock lock(*m_pulse);
    m_closed = true;
    m_pulse->setFailureHandler(nullptr);
    pa_context_set_subscribe_callback(m_pulse->context(), nullptr, nullptr);
    if (m_keepAlive) {
        pa_threaded_mainloop_get_api(m_pulse->loop())->time_free(m_keepAlive);
        m_keepAlive = nullptr;
    }
}

void SoundServerSubscription::refresh()
{
    PulseConnection::Lock lock(*m_pulse);
    if (!isOver())
        ask();
}

void SoundServerSubscription::ask()
{
    // Events come in bursts; one more round after the current one sees them all.
    if (m_asking) {
        m_askAgain = true;
        return;
    }
    m_asking = true;
    m_askAgain = false;
    m_draft = {};
    m_streams.clear();
    sent(pa_context_get_server_info(m_pulse->context(), &SoundServerSubscription::onServerInfo,
                                    this));
}

void SoundServerSubscription::onServerInfo(pa_context* context, const pa_server_info* info,
                                           void* self)
{
    auto* subscription = static_cast<SoundServerSubscription*>(self);
    if (subscription->isOver())
        return;
    if (info && info->default_sink_name)
        subscription->m_draft.status.defaultOutput = QString::fromUtf8(info->default_sink_name);
    subscription->sent(
        pa_context_get_sink_info_list(context, &SoundServerSubscription::onSink, self));
}

void SoundServerSubscription::onSink(pa_context* context, const pa_sink_info* info, int eol,
                                     void* self)
{
    auto* subscription = static_cast<SoundServerSubscription*>(self);
    if (subscription->isOver())
        return;
    SoundServerStatus& status = subscription->m_draft.status;
    if (eol == 0) {
        if (info) {
            ++status.outputCount;
            if (!status.defaultOutput.isEmpty() &&
                status.defaultOutput == QString::fromUtf8(info->name))
                status.defaultMonitor =
                    QString::fromUtf8(info->monitor_source_name ? info->monitor_source_name : "");
        }
        return;
    }
    subscription->sent(
        pa_context_get_sink_input_info_list(context, &SoundServerSubscription::onSinkInput, self));
}

void SoundServerSubscription::onSinkInput(pa_context*, const pa_sink_input_info* info, int eol,
                                          void* self)
{
    auto* subscription = static_cast<SoundServerSubscription*>(self);
    if (subscription->isOver())
        return;
    if (eol == 0) {
        if (info)
            subscription->m_streams.push_back(PlaybackStreams::describe(*info));
        return;
    }
    subscription->finishAsking();
}

void SoundServerSubscription::finishAsking()
{
    m_asking = false;
    Answer answer = std::exchange(m_draft, {});
    answer.status.reachable = true;
    if (!answer.status.isUsable())
        answer.status.errorText = AudioCaptureError::noOutputDevice().description();
    answer.playing = PlaybackStreams::applications(m_streams);
    m_answered = true;
    m_pulse->wake();
    if (m_onAnswer)
        m_onAnswer(answer);
    if (m_askAgain)
        ask();
}

void SoundServerSubscription::onServerEvent(pa_context*, pa_subscription_event_type_t,
                                            std::uint32_t, void* self)
{
    auto* subscription = static_cast<SoundServerSubscription*>(self);
    if (!subscription->isOver())
        subscription->ask();
}

void SoundServerSubscription::onKeepAlive(pa_mainloop_api*, pa_time_event* event,
                                          const struct timeval*, void* self)
{
    auto* subscription = static_cast<SoundServerSubscription*>(self);
    if (subscription->isOver())
        return;
    if (subscription->m_pinging) {
        subscription->breakOff(QString::fromUtf8(pa_strerror(PA_ERR_TIMEOUT)));
        return;
    }
    subscription->m_pinging = true;
    pa_context* context = subscription->m_pulse->context();
    subscription->sent(pa_context_get_server_info(
        context,
        [](pa_context*, const pa_server_info*, void* self) {
            static_cast<SoundServerSubscription*>(self)->m_pinging = false;
        },
        self));
    pa_context_rttime_restart(context, event, pa_rtclock_now() + keepAlivePeriod);
}

void SoundServerSubscription::sent(pa_operation* operation)
{
    if (operation)
        pa_operation_unref(operation);
    else
        breakOff(m_pulse->errorText());
}

void SoundServerSubscription::breakOff(const QString& reason)
{
    if (isOver())
        return;
    m_broken = true;
    m_pulse->wake();
    if (m_onBreak)
        m_onBreak(reason);
}
