#pragma once

#include "core/PcmBuffer.h"

#include <QCoroTask>
#include <QString>

#include <exception>
#include <functional>
#include <optional>

// Delivers system audio as PCM buffers.
class AudioSource
{
public:
    using BufferHandler = std::function<void(const PcmBuffer&)>;
    using FailureHandler = std::function<void(std::exception_ptr)>;
    // What a started source is doing, reported on every change.
    enum class Status
    {
        Capturing,
        WaitingForSoundServer
    };
    using StatusHandler = std::function<void(Status)>;

    virtual ~AudioSource() = default;

    // onBuffer runs on the source's audio thread and must be cheap; onFailure
    // may run on any thread, possibly under the source's lock, so it only
    // hands the error off. Neither is called after stop() has returned.
    virtual QCoro::Task<> start(std::optional<AudioFormat> outputFormat, BufferHandler onBuffer,
                                FailureHandler onFailure) = 0;
    virtual QCoro::Task<> stop() = 0;
    // Set before start() and kept for later starts. Runs on any thread and only
    // hands the status off; not called after stop() has returned. A source
    // that lost the sound server, or has had no audio for a few seconds from
    // an output that is not suspended, reports WaitingForSoundServer while it
    // keeps trying, and Capturing once audio flows again.
    virtual void setStatusHandler(StatusHandler onStatus) = 0;
    // The one application whose sound is captured; empty for everything the
    // default output plays. Takes effect at once in a started source, and at
    // the next start otherwise.
    virtual void setApplication(const QString& application) = 0;
};
