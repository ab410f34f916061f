#include "speech/SpeechAnalyzerTranscriber.h"

#include "assets/ModelStore.h"
#include "audio/AudioInputSink.h"
#include "contracts/TranscriberError.h"
#include "log/Log.h"
#include "speech/PocketSphinxEngine.h"
#include "speech/SpeechAnalyzer.h"
#include "speech/VoskEngine.h"

namespace {

const QString vosk = QStringLiteral("vosk");
const QString pocketSphinx = QStringLiteral("pocketsphinx");

} // namespace

SpeechAnalyzerTranscriber::SpeechAnalyzerTranscriber(QString locale, QStringList contextualStrings,
                                                     SpeechService service)
    : m_events(std::make_shared<TranscriptEventStream>(256)), m_requestedLocale(std::move(locale)),
      m_contextualStrings(std::move(contextualStrings)), m_service(std::move(service)),
      m_sink(std::make_unique<AudioInputSink>())
{}

SpeechAnalyzerTranscriber::~SpeechAnalyzerTranscriber()
{
    m_sink->finish();
    if (m_reservedPack)
        m_service.config().store->release(*m_reservedPack);
}

QCoro::Task<std::optional<AudioFormat>> SpeechAnalyzerTranscriber::inputFormat()
{
    co_return m_analyzerFormat;
}

QCoro::Task<> SpeechAnalyzerTranscriber::prepare()
{
    if (!m_service.isAvailable())
        throw TranscriberError::notAvailableOnThisDevice();
    const std::optional<QString> locale = m_service.supportedLocale(m_requestedLocale);
    if (!locale)
        throw TranscriberError::localeNotSupported(m_requestedLocale);
    m_resolvedLocale = locale;

    co_await installAssetsIfNeeded(*locale);

    SpeechAnalyzer::EngineFactory factory;
    if (m_transcriber == vosk)
        factory = [library = m_service.voskLibrary(), path = m_voskPath](const QStringList&) {
            return std::make_unique<VoskEngine>(library, path);
        };
    else
        factory = [path = m_service.config().pocketSphinxModelPath](const QStringList&) {
            return std::make_unique<PocketSphinxEngine>(path);
        };
    auto analyzer = std::make_unique<SpeechAnalyzer>(std::move(factory));
    if (!m_contextualStrings.isEmpty())
        analyzer->setContext(m_contextualStrings);
    m_analyzerFormat = SpeechAnalyzer::bestAvailableAudioFormat();
    co_await analyzer->prepareToAnalyze();
    m_analyzer = std::move(analyzer);
    Log::info(Log::speech(), "识别器就绪 locale=%s format=%s", *locale,
              m_analyzerFormat->toString());
}

QCoro::Task<> SpeechAnalyzerTranscriber::installAssetsIfNeeded(QString locale)
{
    ModelStore* store = m_service.config().store;
    const std::optional<ModelPack> pack = m_service.voskPack(locale);
    if (!pack) {
        // Resolution only offers Vosk's languages and PocketSphinx's.
        m_transcriber = pocketSphinx;
        co_return;
    }
    if (!store->isInstalled(pack->id)) {
        Log::info(Log::speech(), "开始下载语音识别模型 %s", locale);
        m_installationProgress = 0.0;
        std::exception_ptr failure;
        try {
            std::function<void(double)> progress = [this](double fraction) {
                m_installationProgress = fraction;
            };
            co_await store->install(pack->id, std::move(progress));
        } catch (...) {
            failure = std::current_exception();
        }
        m_installationProgress = 1.0;
        if (failure) {
            const QString description = errorDescription(failure);
            if (!m_service.pocketSphinxCovers(locale))
                throw TranscriberError::assetInstallFailed(description);
            Log::info(Log::speech(), "语音识别模型下载失败，改用 PocketSphinx: %s", description);
            m_transcriber = pocketSphinx;
            co_return;
        }
    }
    m_transcriber = vosk;
    m_voskPath = store->packPath(pack->id);
    store->reserve(pack->id);
    m_reservedPack = pack->id;
}

QCoro::Task<> SpeechAnalyzerTranscriber::start()
{
    if (!m_analyzer || m_transcriber.isEmpty())
        throw TranscriberError::notPrepared();
    const auto input = co_await m_analyzer->makeInputStream();
    m_sink->attach(input);
    // Held by the worker: the stream, never the recognizer. Named, not
    // temporaries: GCC 12 mishandles temporaries inside co_await expressions.
    SpeechAnalyzer::ResultHandler onResult = [events = m_events](const SpeechResult& result) {
        if (result.text.isEmpty())
            return;
        events->push(result.isFinal ? TranscriptEvent::makeFinalized(result.text)
                                    : TranscriptEvent::makeVolatile(result.text));
    };
    SpeechAnalyzer::FailureHandler onFailure = [events = m_events](const QString& description) {
        Log::error(Log::speech(), "识别结果流中断: %s", description);
        events->push(TranscriptEvent::makeFailed(description));
    };
    co_await m_analyzer->start(input, std::move(onResult), std::move(onFailure));
    Log::info(Log::speech(), "识别已启动");
}

void SpeechAnalyzerTranscriber::append(const PcmBuffer& buffer)
{
    m_sink->yield(buffer);
}

QCoro::Task<> SpeechAnalyzerTranscriber::finish()
{
    m_sink->finish();
    if (m_analyzer) {
        std::exception_ptr failure;
        try {
            co_await m_analyzer->finalizeAndFinishThroughEndOfInput();
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure) {
            Log::debug(Log::speech(), "finalizeAndFinish: %s", errorDescription(failure));
            co_await m_analyzer->cancelAndFinishNow();
        }
    }
    if (m_reservedPack) {
        m_service.config().store->release(*m_reservedPack);
        m_reservedPack.reset();
    }
    m_analyzer.reset();
    m_transcriber.clear();
    m_events->finish();
    Log::info(Log::speech(), "识别已停止");
}
