#include "speech/SpeechAnalyzer.h"

SpeechAnalyzer::SpeechAnalyzer(EngineFactory factory)
    : m_factory(std::move(factory)), m_worker(QStringLiteral("speech"))
{}

SpeechAnalyzer::~SpeechAnalyzer() = default;

AudioFormat SpeechAnalyzer::bestAvailableAudioFormat()
{
    return AudioFormat{16000.0, 1, SampleType::Int16, true};
}

void SpeechAnalyzer::setContext(QStringList contextualStrings)
{
    m_contextualStrings = std::move(contextualStrings);
}

QCoro::Task<> SpeechAnalyzer::prepareToAnalyze()
{
    co_return;
}

QCoro::Task<std::shared_ptr<SpeechAnalyzer::InputStream>> SpeechAnalyzer::makeInputStream()
{
    co_return std::shared_ptr<InputStream>();
}

QCoro::Task<> SpeechAnalyzer::start(std::shared_ptr<InputStream>, ResultHandler, FailureHandler)
{
    co_return;
}

QCoro::Task<> SpeechAnalyzer::finalizeAndFinishThroughEndOfInput()
{
    co_return;
}

QCoro::Task<> SpeechAnalyzer::cancelAndFinishNow()
{
    co_return;
}
