#include "engines/audio/PulseConnection.h"

#include "core/TolkaraError.h"

#include <pulse/error.h>
#include <pulse/introspect.h>
#include <pulse/rtclock.h>

#include <stdexcept>

namespace {

QString serverText(int error)
{
    return QString::fromUtf8(pa_strerror(error));
}

} // namespace

PulseConnection::Lock::Lock(PulseConnection& connection) : m_loop(connection.m_loop)
{
    pa_threaded_mainloop_lock(m_loop);
}

PulseConnection::Lock::~Lock()
{
    pa_threaded_mainloop_unlock(m_loop);
}

PulseConnection::PulseConnection(const char* clientName, std::chrono::milliseconds timeout)
{
    m_loop = pa_threaded_mainloop_new();
    if (!m_loop)
        throw std::bad_alloc();
    m_context = pa_context_new(pa_threaded_mainloop_get_api(m_loop), clientName);
    if (!m_context) {
        pa_threaded_mainloop_free(m_loop);
        throw std::bad_alloc();
    }
    pa_context_set_state_callback(m_context, &PulseConnection::onStateChanged, this);
    if (pa_threaded_mainloop_start(m_loop) < 0) {
        pa_context_unref(m_context);
        pa_threaded_mainloop_free(m_loop);
        throw PlatformError(serverText(PA_ERR_INTERNAL));
    }
    try {
        Lock lock(*this);
        m_deadline = pa_context_rttime_new(
            m_context,
            pa_rtclock_now() +
                pa_usec_t(std::chrono::duration_cast<std::chrono::microseconds>(timeout).count()),
            &PulseConnection::onDeadline, this);
        if (pa_context_connect(m_context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
            throw PlatformError(errorText());
        wait([this] { return pa_context_get_state(m_context) == PA_CONTEXT_READY; });
        m_connected = true;
    } catch (...) {
        teardown();
        throw;
    }
}

PulseConnection::~PulseConnection()
{
    teardown();
}

void PulseConnection::teardown()
{
    {
        Lock lock(*this);
        clearDeadline();
        m_onFailure = nullptr;
        pa_context_set_state_callback(m_context, nullptr, nullptr);
        pa_context_disconnect(m_context);
        pa_context_unref(m_context);
        m_context = nullptr;
    }
    pa_threaded_mainloop_stop(m_loop);
    pa_threaded_mainloop_free(m_loop);
    m_loop = nullptr;
}

void PulseConnection::onStateChanged(pa_context* context, void* self)
{
    auto* connection = static_cast<PulseConnection*>(self);
    const pa_context_state_t state = pa_context_get_state(context);
    if (!PA_CONTEXT_IS_GOOD(state) && connection->m_connected && connection->m_onFailure)
        connection->m_onFailure(connection->errorText());
    connection->wake();
}

void PulseConnection::onDeadline(pa_mainloop_api*, pa_time_event*, const struct timeval*,
                                 void* self)
{
    auto* connection = static_cast<PulseConnection*>(self);
    connection->m_timedOut = true;
    connection->wake();
}

void PulseConnection::wait(const std::function<bool()>& done)
{
    while (!done()) {
        if (!PA_CONTEXT_IS_GOOD(pa_context_get_state(m_context)))
            throw PlatformError(errorText());
        if (m_timedOut)
            throw PlatformError(serverText(PA_ERR_TIMEOUT));
        pa_threaded_mainloop_wait(m_loop);
    }
}

void PulseConnection::complete(pa_operation* operation)
{
    if (!operation)
        throw PlatformError(errorText());
    // Operations without a reply callback end unseen otherwise.
    pa_operation_set_state_callback(
        operation, [](pa_operation*, void* self) { static_cast<PulseConnection*>(self)->wake(); },
        this);
    try {
        wait([operation] { return pa_operation_get_state(operation) != PA_OPERATION_RUNNING; });
    } catch (...) {
        pa_operation_cancel(operation);
        pa_operation_unref(operation);
        throw;
    }
    pa_operation_unref(operation);
}

void PulseConnection::wake()
{
    pa_threaded_mainloop_signal(m_loop, 0);
}

void PulseConnection::clearDeadline()
{
    if (m_deadline) {
        pa_threaded_mainloop_get_api(m_loop)->time_free(m_deadline);
        m_deadline = nullptr;
    }
    m_timedOut = false;
}

QString PulseConnection::errorText() const
{
    return serverText(pa_context_errno(m_context));
}

namespace {

// Collects the answers of one introspection call and wakes the waiter at its end.
template <typename Info> struct Listing
{
    PulseConnection* connection;
    std::function<void(const Info&)> each;
    bool failed = false;

    static void callback(pa_context*, const Info* info, int eol, void* self)
    {
        auto* listing = static_cast<Listing*>(self);
        if (eol < 0)
            listing->failed = true;
        else if (info)
            listing->each(*info);
        if (eol != 0)
            listing->connection->wake();
    }
};

} // namespace

QString PulseConnection::defaultSinkName()
{
    struct Query
    {
        PulseConnection* connection;
        QString name;
    } query{this, {}};
    complete(pa_context_get_server_info(
        m_context,
        [](pa_context*, const pa_server_info* info, void* self) {
            auto* query = static_cast<Query*>(self);
            if (info && info->default_sink_name)
                query->name = QString::fromUtf8(info->default_sink_name);
            query->connection->wake();
        },
        &query));
    return query.name;
}

std::optional<QString> PulseConnection::sinkMonitor(const QString& name)
{
    std::optional<QString> monitor;
    Listing<pa_sink_info> listing{this, [&monitor](const pa_sink_info& info) {
                                      monitor = QString::fromUtf8(
                                          info.monitor_source_name ? info.monitor_source_name : "");
                                  }};
    const QByteArray utf8 = name.toUtf8();
    complete(pa_context_get_sink_info_by_name(m_context, utf8.constData(),
                                              &Listing<pa_sink_info>::callback, &listing));
    return monitor;
}

void PulseConnection::setFailureHandler(std::function<void(const QString&)> handler)
{
    m_onFailure = std::move(handler);
}
