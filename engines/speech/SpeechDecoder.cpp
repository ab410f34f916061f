#include "engines/speech/SpeechDecoder.h"

#include "core/Log.h"
#include "core/TolkaraError.h"
#include "text/EngineText.h"

#include <QCoreApplication>
#include <QtGlobal>

namespace {

// The engines take 16 kHz mono, in either sample type.
Samples samplesOf(const PcmBuffer& buffer)
{
    const AudioFormat& format = buffer.format();
    if (format.sampleRate != 16000.0 || format.channelCount != 1)
        return {};
    if (format.sampleType == SampleType::Int16)
        return buffer.int16Samples();
    return buffer.floatSamples();
}

} // namespace

SpeechDecoder::SpeechDecoder(EngineFactory factory)
    : m_factory(std::move(factory)), m_ended(std::make_shared<AsyncLatch>()),
      m_worker(QStringLiteral("speech"))
{}

SpeechDecoder::~SpeechDecoder()
{
    // Wakes the worker if it still waits for input; it then lets go at once.
    m_cancelled = true;
    if (m_input)
        m_input->finish();
    m_worker.stop();
    // The worker is gone; the engine ends here.
    m_punctuator.reset();
    m_engine.reset();
}

AudioFormat SpeechDecoder::inputFormat() const
{
    return AudioFormat{16000.0, 1, m_sampleType, true};
}

void SpeechDecoder::setGlossary(QStringList glossary)
{
    m_glossary = std::move(glossary);
}

void SpeechDecoder::setPunctuator(PunctuatorFactory factory)
{
    m_punctuatorFactory = std::move(factory);
}

QCoro::Task<> SpeechDecoder::loadModel()
{
    // Named: GCC 12 mishandles temporaries inside co_await expressions.
    std::function<void()> load = [this] {
        m_engine = m_factory(m_glossary);
        m_sampleType = m_engine->sampleType();
        if (!m_punctuatorFactory)
            return;
        try {
            m_punctuator = m_punctuatorFactory();
        } catch (...) {
            m_punctuatorProblem = errorDescription(std::current_exception());
            Log::error(Log::speech(), "标点模型无法加载，识别结果不加标点: %s",
                       m_punctuatorProblem);
        }
    };
    co_await m_worker.run(std::move(load));
}

QString SpeechDecoder::punctuated(const QString& text)
{
    if (!m_punctuator)
        return text;
    try {
        const QString result = EngineText::recognized(m_punctuator->punctuate(text));
        // A model that loses the words is no better than none.
        return result.isEmpty() ? text : result;
    } catch (...) {
        if (!m_punctuatorFailed)
            Log::error(Log::speech(), "加标点失败，原样输出: %s",
                       errorDescription(std::current_exception()));
        m_punctuatorFailed = true;
        return text;
    }
}

QCoro::Task<std::shared_ptr<SpeechDecoder::InputStream>> SpeechDecoder::makeInputStream()
{
    std::function<std::shared_ptr<InputStream>()> make = [] {
        return std::make_shared<InputStream>(inputCapacity);
    };
    auto input = co_await m_worker.run(std::move(make));
    co_return input;
}

QCoro::Task<> SpeechDecoder::start(std::shared_ptr<InputStream> input, ResultHandler onResult,
                                   FailureHandler onFailure)
{
    if (!m_engine || m_input)
        throw PlatformError(QCoreApplication::translate("SpeechDecoder", "识别器无法启动。"));
    m_input = input;
    std::function<void()> begin = [this, input, onResult, onFailure] {
        // Runs on the worker until the input ends; the task lives on by itself.
        decode(input, onResult, onFailure);
    };
    co_await m_worker.run(std::move(begin));
}

QCoro::Task<> SpeechDecoder::decode(std::shared_ptr<InputStream> input, ResultHandler onResult,
                                    FailureHandler onFailure)
{
    std::vector<SpeechResult> results;
    // Every engine's text leaves here, in one form whatever the engine's spacing.
    auto deliver = [&] {
        for (const SpeechResult& result : results) {
            const QString text = EngineText::recognized(result.text);
            if (!text.isEmpty())
                onResult({result.isFinal ? punctuated(text) : text, result.isFinal});
        }
        results.clear();
    };
    // The drops of one burst, counted by the input, told once the engine has
    // caught up (nothing waits) or the input has ended.
    std::size_t dropsTold = 0;
    const auto tellDrops = [&] {
        const std::size_t dropped = input->droppedCount();
        if (dropped == dropsTold)
            return;
        Log::error(Log::audio(), "识别跟不上，丢弃了 %zu 段音频（本次识别共丢弃 %zu 段）",
                   dropped - dropsTold, dropped);
        dropsTold = dropped;
    };
    try {
        while (std::optional<PcmBuffer> buffer = co_await input->next()) {
            if (input->isEmpty())
                tellDrops();
            if (m_cancelled)
                continue;
            m_engine->accept(samplesOf(*buffer), results);
            deliver();
        }
        if (!m_cancelled) {
            m_engine->endUtterance(results);
            deliver();
        }
    } catch (...) {
        onFailure(errorDescription(std::current_exception()));
    }
    tellDrops();
    m_ended->open();
}

QCoro::Task<> SpeechDecoder::waitForEnd()
{
    if (!m_input)
        co_return;
    // Its own reference: the first awaiter to resume may destroy the decoder.
    const std::shared_ptr<AsyncLatch> ended = m_ended;
    co_await ended->wait();
}

QCoro::Task<> SpeechDecoder::drainAndFinish()
{
    if (m_input)
        m_input->finish();
    co_await waitForEnd();
}

QCoro::Task<> SpeechDecoder::cancelAndFinish()
{
    m_cancelled = true;
    if (m_input)
        m_input->finish();
    co_await waitForEnd();
}
