#include "speech/SpeechAnalyzerTranscriber.h"

#include "audio/AudioInputSink.h"
#include "contracts/TranscriberError.h"
#include "speech/SpeechAnalyzer.h"

SpeechAnalyzerTranscriber::SpeechAnalyzerTranscriber(QString locale, QStringList contextualStrings,
                                                     SpeechService service)
    : m_events(std::make_shared<TranscriptEventStream>(256)), m_requestedLocale(std::move(locale)),
      m_contextualStrings(std::move(contextualStrings)), m_service(std::move(service)),
      m_sink(std::make_unique<AudioInputSink>())
{}

SpeechAnalyzerTranscriber::~SpeechAnalyzerTranscriber() = default;

QCoro::Task<std::optional<AudioFormat>> SpeechAnalyzerTranscriber::inputFormat()
{
    co_return m_analyzerFormat;
}

QCoro::Task<> SpeechAnalyzerTranscriber::prepare()
{
    throw TranscriberError::notAvailableOnThisDevice();
    co_return;
}

QCoro::Task<> SpeechAnalyzerTranscriber::start()
{
    throw TranscriberError::notPrepared();
    co_return;
}

void SpeechAnalyzerTranscriber::append(const PcmBuffer& buffer)
{
    m_sink->yield(buffer);
}

QCoro::Task<> SpeechAnalyzerTranscriber::finish()
{
    m_sink->finish();
    m_events->finish();
    co_return;
}

QCoro::Task<> SpeechAnalyzerTranscriber::installAssetsIfNeeded(QString)
{
    co_return;
}
