#include "engines/audio/MonitorStream.h"

#include "core/Log.h"
#include "engines/audio/AudioCaptureError.h"

#include <pulse/error.h>
#include <pulse/introspect.h>
#include <pulse/subscribe.h>

namespace {

constexpr pa_sample_spec captureSpec{PA_SAMPLE_FLOAT32LE, 48000, 1};
constexpr pa_usec_t fragmentUsec = 20 * 1000;

std::optional<SampleType> sampleType(pa_sample_format_t format)
{
    switch (format) {
    case PA_SAMPLE_FLOAT32LE:
        return SampleType::Float32;
    case PA_SAMPLE_S16LE:
        return SampleType::Int16;
    default:
        return std::nullopt;
    }
}

} // namespace

MonitorStream::MonitorStream(std::chrono::milliseconds timeout)
{
    try {
        m_connection.emplace("Tolkara", timeout);
    } catch (const PlatformError& error) {
        Log::debug(Log::audio(), "连不上声音服务: %s", error.description());
        throw AudioCaptureError::audioAccessDenied();
    }
    try {
        PulseConnection::Lock lock(*m_connection);
        pa_context* context = m_connection->context();
        m_output = m_connection->defaultSinkName();
        pa_context_set_subscribe_callback(context, &MonitorStream::onServerEvent, this);
        m_connection->complete(
            pa_context_subscribe(context, PA_SUBSCRIPTION_MASK_SERVER, nullptr, nullptr));

        const auto monitor =
            m_output.isEmpty() ? std::nullopt : m_connection->sinkMonitor(m_output);
        if (!monitor || monitor->isEmpty())
            throw AudioCaptureError::noOutputDevice();

        m_stream = pa_stream_new(context, "Tolkara", &captureSpec, nullptr);
        if (!m_stream)
            throw PlatformError(m_connection->errorText());
        pa_stream_set_state_callback(m_stream, &MonitorStream::onStateChanged, this);
        pa_stream_set_read_callback(m_stream, &MonitorStream::onReadable, this);
        pa_stream_set_suspended_callback(m_stream, &MonitorStream::onSuspendedChanged, this);

        pa_buffer_attr attributes;
        attributes.maxlength = std::uint32_t(-1);
        attributes.tlength = std::uint32_t(-1);
        attributes.prebuf = std::uint32_t(-1);
        attributes.minreq = std::uint32_t(-1);
        attributes.fragsize = std::uint32_t(pa_usec_to_bytes(fragmentUsec, &captureSpec));
        // The monitor must not keep an idle output awake: a suspended output
        // is how the server says that nothing plays.
        const auto flags = pa_stream_flags_t(PA_STREAM_ADJUST_LATENCY | PA_STREAM_DONT_MOVE |
                                             PA_STREAM_DONT_INHIBIT_AUTO_SUSPEND);
        if (pa_stream_connect_record(m_stream, "@DEFAULT_MONITOR@", &attributes, flags) < 0)
            throw PlatformError(m_connection->errorText());
        m_connection->wait([this] { return pa_stream_get_state(m_stream) != PA_STREAM_CREATING; });
        if (pa_stream_get_state(m_stream) != PA_STREAM_READY)
            throw PlatformError(m_connection->errorText());
        m_connection->clearDeadline();

        const pa_sample_spec* sampleSpec = pa_stream_get_sample_spec(m_stream);
        const auto type = sampleType(sampleSpec->format);
        if (!type)
            throw AudioCaptureError::formatUnsupported();
        m_format = AudioFormat{double(sampleSpec->rate), int(sampleSpec->channels), *type, true};
        m_suspended = pa_stream_is_suspended(m_stream) == 1;
        m_ready = true;
        m_connection->setFailureHandler([this](const QString& reason) { interrupt(reason); });
    } catch (...) {
        close();
        throw;
    }
}

MonitorStream::~MonitorStream()
{
    close();
}

void MonitorStream::close()
{
    if (!m_connection)
        return;
    {
        PulseConnection::Lock lock(*m_connection);
        m_armed = false;
        m_handlers = {};
        m_connection->setFailureHandler(nullptr);
        pa_context_set_subscribe_callback(m_connection->context(), nullptr, nullptr);
        if (m_stream) {
            pa_stream_set_state_callback(m_stream, nullptr, nullptr);
            pa_stream_set_read_callback(m_stream, nullptr, nullptr);
            pa_stream_set_suspended_callback(m_stream, nullptr, nullptr);
            pa_stream_disconnect(m_stream);
            pa_stream_unref(m_stream);
            m_stream = nullptr;
        }
    }
    m_connection.reset();
}

void MonitorStream::arm(Handlers handlers)
{
    PulseConnection::Lock lock(*m_connection);
    m_handlers = std::move(handlers);
    m_armed = true;
    if (m_handlers.onSuspended)
        m_handlers.onSuspended(m_suspended);
    if (m_defaultOutputChanged && m_handlers.onDefaultOutputChanged)
        m_handlers.onDefaultOutputChanged();
    if (m_interruption && m_handlers.onInterrupted)
        m_handlers.onInterrupted(*m_interruption);
}

void MonitorStream::interrupt(const QString& reason)
{
    if (m_interruption)
        return;
    m_interruption = reason;
    if (m_armed && m_handlers.onInterrupted)
        m_handlers.onInterrupted(reason);
}

void MonitorStream::onStateChanged(pa_stream* stream, void* self)
{
    auto* monitor = static_cast<MonitorStream*>(self);
    if (!PA_STREAM_IS_GOOD(pa_stream_get_state(stream)) && monitor->m_ready)
        monitor->interrupt(monitor->m_connection->errorText());
    monitor->m_connection->wake();
}

void MonitorStream::onReadable(pa_stream* stream, std::size_t, void* self)
{
    auto* monitor = static_cast<MonitorStream*>(self);
    while (pa_stream_readable_size(stream) > 0) {
        const void* data = nullptr;
        std::size_t bytes = 0;
        if (const int status = pa_stream_peek(stream, &data, &bytes); status < 0) {
            Log::error(Log::audio(), "PCM 拷贝失败: %d", status);
            return;
        }
        if (bytes == 0)
            return;
        if (data && monitor->m_armed && monitor->m_handlers.onData)
            monitor->m_handlers.onData(data, bytes);
        pa_stream_drop(stream);
    }
}

void MonitorStream::onSuspendedChanged(pa_stream* stream, void* self)
{
    auto* monitor = static_cast<MonitorStream*>(self);
    monitor->m_suspended = pa_stream_is_suspended(stream) == 1;
    if (monitor->m_armed && monitor->m_handlers.onSuspended)
        monitor->m_handlers.onSuspended(monitor->m_suspended);
}

void MonitorStream::onServerEvent(pa_context* context, pa_subscription_event_type_t type,
                                  std::uint32_t, void* self)
{
    if ((type & PA_SUBSCRIPTION_EVENT_FACILITY_MASK) != PA_SUBSCRIPTION_EVENT_SERVER)
        return;
    pa_operation* operation = pa_context_get_server_info(
        context,
        [](pa_context*, const pa_server_info* info, void* self) {
            auto* monitor = static_cast<MonitorStream*>(self);
            const QString defaultSink = info && info->default_sink_name
                                            ? QString::fromUtf8(info->default_sink_name)
                                            : QString();
            if (defaultSink != monitor->m_output)
                monitor->reportDefaultOutputChanged();
        },
        self);
    if (operation)
        pa_operation_unref(operation);
}

void MonitorStream::reportDefaultOutputChanged()
{
    if (m_defaultOutputChanged)
        return;
    m_defaultOutputChanged = true;
    if (m_armed && m_handlers.onDefaultOutputChanged)
        m_handlers.onDefaultOutputChanged();
}
