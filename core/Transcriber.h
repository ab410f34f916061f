#pragma once

#include "core/AsyncStream.h"
#include "core/PcmBuffer.h"
#include "core/TranscriptEvent.h"

#include <QCoroTask>

#include <memory>
#include <optional>

using TranscriptEventStream = AsyncStream<TranscriptEvent>;

// Turns PCM buffers into transcript events. One recognizer serves one session.
class Transcriber
{
public:
    virtual ~Transcriber() = default;

    // Exists from construction; ends once finish() has completed.
    virtual std::shared_ptr<TranscriptEventStream> events() = 0;
    // Valid after prepare() has succeeded.
    virtual QCoro::Task<std::optional<AudioFormat>> inputFormat() = 0;
    virtual QCoro::Task<> prepare() = 0;
    virtual QCoro::Task<> start() = 0;
    // Any thread; never blocks. Dropped after finish().
    virtual void append(const PcmBuffer& buffer) = 0;
    // Never fails; safe after a failed start().
    virtual QCoro::Task<> finish() = 0;
};
