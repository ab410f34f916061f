#pragma once

#include "core/AsyncLatch.h"
#include "core/AsyncStream.h"
#include "core/AudioFormat.h"
#include "core/PcmBuffer.h"
#include "core/Worker.h"
#include "engines/speech/Punctuator.h"
#include "engines/speech/SpeechEngine.h"

#include <QCoroTask>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>

// Owns one engine on its own worker thread: loads it there, feeds it the
// bounded input stream and hands every result, its text made plain
// (EngineText::recognized) and blank ones left out, to the result handler, on the
// worker thread. Final results go through the punctuator first, when there is one.
// Audio the engine falls behind on is dropped at the input and logged once a
// burst, when the engine has caught up.
class SpeechDecoder
{
public:
    using InputStream = AsyncStream<PcmBuffer>;
    using EngineFactory = std::function<std::unique_ptr<SpeechEngine>(const QStringList& glossary)>;
    // Worker thread; throws when the punctuation model cannot be loaded.
    using PunctuatorFactory = std::function<std::unique_ptr<Punctuator>()>;
    // Worker thread. A failure ends the decoding.
    using ResultHandler = std::function<void(const SpeechResult&)>;
    using FailureHandler = std::function<void(const QString& description)>;

    static inline constexpr std::size_t inputCapacity = 64;

    explicit SpeechDecoder(EngineFactory factory);
    ~SpeechDecoder();

    // 16 kHz mono in the loaded engine's own sample type; valid after loadModel().
    AudioFormat inputFormat() const;
    void setGlossary(QStringList glossary);
    // Before loadModel(). A punctuator that cannot be loaded leaves the text as the engine gives
    // it.
    void setPunctuator(PunctuatorFactory factory);
    // Loads the model; throws the engine's error.
    QCoro::Task<> loadModel();
    // Why the punctuator did not load, after loadModel(); empty when it did or there is none.
    QString punctuatorProblem() const { return m_punctuatorProblem; }
    // The input stream, made on the worker so that it can wait on it.
    QCoro::Task<std::shared_ptr<InputStream>> makeInputStream();
    QCoro::Task<> start(std::shared_ptr<InputStream> input, ResultHandler onResult,
                        FailureHandler onFailure);
    // Ends the input, lets the engine settle everything received and waits.
    // Any number may wait at once, with cancelAndFinish() too; all resume.
    QCoro::Task<> drainAndFinish();
    // Drops what is still queued and waits for the decoding to end.
    QCoro::Task<> cancelAndFinish();

private:
    QCoro::Task<> decode(std::shared_ptr<InputStream> input, ResultHandler onResult,
                         FailureHandler onFailure);
    QCoro::Task<> waitForEnd();
    QString punctuated(const QString& text);

    EngineFactory m_factory;
    PunctuatorFactory m_punctuatorFactory;
    QStringList m_glossary;
    // Worker thread only while the worker runs.
    std::unique_ptr<SpeechEngine> m_engine;
    std::unique_ptr<Punctuator> m_punctuator;
    SampleType m_sampleType = SampleType::Int16; // set by loadModel()
    bool m_punctuatorFailed = false;
    QString m_punctuatorProblem;
    std::shared_ptr<InputStream> m_input;
    std::shared_ptr<AsyncLatch> m_ended; // opened by the worker at the end of the decoding
    std::atomic<bool> m_cancelled{false};
    Worker m_worker;
};
