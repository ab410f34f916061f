#pragma once

#include "contracts/AsyncStream.h"
#include "contracts/AudioFormat.h"
#include "contracts/PcmBuffer.h"
#include "speech/SpeechEngine.h"
#include "speech/WorkerThread.h"

#include <QCoroTask>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>

// Owns one engine on its own worker thread: loads it there, feeds it the
// bounded input stream and hands every result to the result handler, on the
// worker thread.
class SpeechAnalyzer
{
public:
    using InputStream = AsyncStream<PcmBuffer>;
    using EngineFactory =
        std::function<std::unique_ptr<SpeechEngine>(const QStringList& contextualStrings)>;
    // Worker thread. A failure ends the analysis.
    using ResultHandler = std::function<void(const SpeechResult&)>;
    using FailureHandler = std::function<void(const QString& description)>;

    static inline constexpr std::size_t inputCapacity = 64;

    explicit SpeechAnalyzer(EngineFactory factory);
    ~SpeechAnalyzer();

    static AudioFormat bestAvailableAudioFormat();
    void setContext(QStringList contextualStrings);
    // Loads the model; throws the engine's error.
    QCoro::Task<> prepareToAnalyze();
    // The input stream, made on the worker so that it can wait on it.
    QCoro::Task<std::shared_ptr<InputStream>> makeInputStream();
    QCoro::Task<> start(std::shared_ptr<InputStream> input, ResultHandler onResult,
                        FailureHandler onFailure);
    // Ends the input, lets the engine settle everything received and waits.
    QCoro::Task<> finalizeAndFinishThroughEndOfInput();
    // Drops what is still queued and waits for the worker to stop.
    QCoro::Task<> cancelAndFinishNow();

private:
    QCoro::Task<> analyze(std::shared_ptr<InputStream> input, ResultHandler onResult,
                          FailureHandler onFailure);
    QCoro::Task<> waitForEnd();

    EngineFactory m_factory;
    QStringList m_contextualStrings;
    std::unique_ptr<SpeechEngine> m_engine; // worker thread only, after prepare
    std::shared_ptr<InputStream> m_input;
    std::shared_ptr<AsyncStream<bool>> m_ended; // main thread awaits the worker's end
    bool m_endSeen = false;
    std::atomic<bool> m_cancelled{false};
    WorkerThread m_worker;
};
