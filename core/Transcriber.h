#pragma once

#include "core/PcmBuffer.h"
#include "core/TranscriptEventStream.h"

#include <QCoroTask>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

// What a prepared recognizer runs on, for the panel's status line.
struct RecognizerStatus
{
    // The engine in use, as users know it ("sherpa-onnx", "Vosk", "PocketSphinx");
    // empty before prepare() has chosen one.
    QString engine;
    // A weaker engine stands in for the language's best one (its model is not
    // installed yet, or could not be loaded).
    bool isFallback = false;
    // 0..1 while the better model downloads in the background for a later session.
    std::optional<double> downloadProgress;
    // Why a pack is not in use (it names the pack): a speech pack that could
    // not be loaded or broke down, or the punctuation pack. Empty when none.
    QString problem = {};

    bool operator==(const RecognizerStatus&) const = default;
};

// Turns PCM buffers into transcript events. One recognizer serves one session.
class Transcriber
{
public:
    virtual ~Transcriber() = default;

    // Exists from construction; ends once finish() has completed.
    virtual std::shared_ptr<TranscriptEventStream> events() = 0;
    // Valid after prepare() has succeeded.
    virtual std::optional<AudioFormat> inputFormat() const = 0;
    virtual QCoro::Task<> prepare() = 0;
    virtual QCoro::Task<> start() = 0;
    // Any thread; never blocks. Dropped after finish().
    virtual void append(const PcmBuffer& buffer) = 0;
    // Never fails; safe after a failed start().
    virtual QCoro::Task<> finish() = 0;

    using StatusHandler = std::function<void(const RecognizerStatus&)>;
    // Main thread. Called with the status at every change from prepare() on;
    // never after finish() has completed.
    virtual void setStatusHandler(StatusHandler onStatus) { (void)onStatus; }

    // After a failed event: the utterance has ended with the engine that
    // failed; goes on, on the same event stream, with the next engine that
    // loads. False when there is none.
    virtual QCoro::Task<bool> continueWithNextEngine() { co_return false; }
};
