#pragma once

#include "core/PlaybackApplication.h"
#include "engines/audio/PlaybackStreams.h"
#include "engines/audio/SoundServerStatus.h"

#include <QList>
#include <QString>

#include <pulse/context.h>
#include <pulse/mainloop-api.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class PulseConnection;

// One connection to the sound server, subscribed to its server, sink and
// sink-input events: after each burst of them it asks again for the default
// output, its monitor and the playback streams, and hands the answer over.
// A ping every few seconds finds a server that stopped answering. Handlers
// run on the connection's loop thread; made and destroyed on another thread.
class SoundServerSubscription
{
public:
    struct Answer
    {
        SoundServerStatus status;
        QList<PlaybackApplication> playing;
    };
    using AnswerHandler = std::function<void(const Answer&)>;
    // At most once, when the connection breaks or the server stops
    // answering; no answer follows it.
    using BreakHandler = std::function<void(const QString& reason)>;

    // Connects and hands over the first answer, all within timeout; throws
    // PlatformError with the server's error text otherwise.
    SoundServerSubscription(std::chrono::milliseconds timeout, AnswerHandler onAnswer,
                            BreakHandler onBreak);
    // No handler runs afterwards; does not wait for the server.
    ~SoundServerSubscription();
    SoundServerSubscription(const SoundServerSubscription&) = delete;
    SoundServerSubscription& operator=(const SoundServerSubscription&) = delete;

    // Asks again now; the answer follows as usual.
    void refresh();

private:
    // The rest runs with the loop lock held.
    void ask();
    void finishAsking();
    // Every request goes through here: one the connection cannot even send
    // means that it can no longer answer.
    void sent(pa_operation* operation);
    void breakOff(const QString& reason);
    bool isOver() const { return m_closed || m_broken; }
    void close();

    static void onServerEvent(pa_context*, pa_subscription_event_type_t, std::uint32_t, void* self);
    static void onServerInfo(pa_context*, const pa_server_info* info, void* self);
    static void onSink(pa_context*, const pa_sink_info* info, int eol, void* self);
    static void onSinkInput(pa_context*, const pa_sink_input_info* info, int eol, void* self);
    static void onKeepAlive(pa_mainloop_api*, pa_time_event*, const struct timeval*, void* self);

    AnswerHandler m_onAnswer;
    BreakHandler m_onBreak;
    bool m_asking = false;
    // Events came while asking: ask once more at the end.
    bool m_askAgain = false;
    bool m_answered = false;
    bool m_pinging = false;
    bool m_broken = false;
    bool m_closed = false;
    Answer m_draft;
    std::vector<PlaybackStreams::Stream> m_streams;
    pa_time_event* m_keepAlive = nullptr;
    // Last, so that it is gone before anything its callbacks touch.
    std::unique_ptr<PulseConnection> m_pulse;
};
