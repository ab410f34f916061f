#pragma once

#include "core/AudioSource.h"

#include <QString>

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>

class MonitorStream;
class PCMConverter;
class Worker;

// Records what the computer plays: the monitor of the default output, never a
// microphone, at 48 kHz mono float through the sound server (PulseAudio or
// PipeWire's pulse server). Buffers are converted to the wanted format and
// handed over on the audio thread. A stream that breaks is rebuilt at growing
// delays (0.5 s doubling up to 4 s): for as long as the sound server stays
// away, reporting that it waits for it, and five times in a row while the
// server answers but refuses the stream. No audio for a few seconds from an
// output that is not suspended is reported as waiting too, and a watchdog
// rebuilds a stream that stays silent. Follows the default output
// when it changes.
//
// Given an application, records only the sound that application plays (see
// ApplicationTaps) and waits, without a fault, while it plays nothing.
class SystemAudioCapture : public AudioSource
{
public:
    // An empty application records everything the default output plays.
    explicit SystemAudioCapture(const QString& application = {});
    ~SystemAudioCapture() override;

    // Fails with AudioCaptureError::soundServerUnreachable, noOutputDevice or the
    // server's own error; the handlers stay stored until stop().
    QCoro::Task<> start(std::optional<AudioFormat> outputFormat, BufferHandler onBuffer,
                        FailureHandler onFailure) override;
    // Returns within about 2 s even when the server stopped answering.
    QCoro::Task<> stop() override;
    void setStatusHandler(StatusHandler onStatus) override;

    // Takes effect at once in a running capture, and at the next start otherwise.
    void setApplication(const QString& application) override;

private:
    using Clock = std::chrono::steady_clock;

    // On the control queue; false when a stop or a newer start came first.
    bool startStream(std::uint64_t generation);
    void handleAudio(const AudioFormat& format, const void* data, std::size_t bytes);
    // Audio thread: the converter from format to output, made when either
    // changed; none when no converter between them can be made.
    std::shared_ptr<PCMConverter> converterFor(const AudioFormat& format,
                                               const AudioFormat& output);
    // Calls the handler pick returns (under m_lock; none while the capture
    // stops) with arguments, outside m_lock, with m_callbackLock held.
    template <typename Pick, typename... Arguments>
    void callHandler(Pick pick, Arguments&&... arguments);
    void handleInterruption(std::uint64_t stream, const QString& reason);
    void handleSuspended(std::uint64_t stream, bool suspended);
    // On the control queue: the stream numbered stream, if still current,
    // is replaced by a new one.
    void replaceStream(std::uint64_t stream, const char* why);
    void scheduleRestart(const QString& reason);
    void rebuild(std::uint64_t generation);
    void rebuildFailed(std::uint64_t generation, std::exception_ptr failure);
    // Reports a change between waiting for the sound server and capturing.
    void reportWaiting(bool waiting);
    // Under m_lock: the handler to tell when waiting is a change, else null.
    StatusHandler statusChange(bool waiting);
    void startWatchdog();
    void stopWatchdog();
    void watchdogTick(std::uint64_t watchdog, Clock::time_point due);

    mutable std::mutex m_lock;
    // Watchdog ticks, delayed rebuilds and stream teardown run here.
    std::unique_ptr<Worker> m_controlQueue;
    std::shared_ptr<MonitorStream> m_stream;
    // Number of m_stream, so that late reports of streams gone are ignored.
    std::uint64_t m_streamId = 0;
    std::uint64_t m_streamCount = 0;
    QString m_application;
    std::shared_ptr<PCMConverter> m_converter;
    std::optional<AudioFormat> m_converterInputFormat;
    std::optional<AudioFormat> m_outputFormat;
    BufferHandler m_onBuffer;
    FailureHandler m_onFailure;
    StatusHandler m_onStatus;
    int m_restartAttempts = 0;
    // Failed rebuilds in a row against a server that answered.
    int m_refusedAttempts = 0;
    // Since the first failed rebuild of an outage, until a stream runs again.
    bool m_waitingForServer = false;
    // What the status handler was last told: waiting (an outage, or no audio
    // for a few seconds from an output that is awake) or capturing.
    bool m_reportedWaiting = false;
    bool m_isStopping = false;
    bool m_monitorSuspended = false;
    Clock::time_point m_lastBufferAt = Clock::time_point::min();
    std::uint64_t m_watchdog = 0; // the running watchdog's number, 0 when none
    std::uint64_t m_watchdogCount = 0;
    // Bumped by every start() so that work left over from an earlier run gives up.
    std::uint64_t m_generation = 0;
    // Held around every handler call made outside m_lock, so that stop() can
    // wait for one in flight. Taken before m_lock, never after.
    std::mutex m_callbackLock;
};
