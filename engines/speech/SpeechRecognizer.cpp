#include "engines/speech/SpeechRecognizer.h"

#include "core/Log.h"
#include "core/RecognizerInput.h"
#include "core/TranscriberError.h"
#include "engines/assets/ModelStore.h"
#include "engines/speech/PocketSphinxEngine.h"
#include "engines/speech/SpeechDecoder.h"
#include "engines/speech/UtteranceLimiter.h"
#include "engines/speech/VoskEngine.h"

namespace {

const QString vosk = QStringLiteral("vosk");
const QString pocketSphinx = QStringLiteral("pocketsphinx");

} // namespace

SpeechRecognizer::SpeechRecognizer(QString locale, QStringList glossary, SpeechService service)
    : m_events(std::make_shared<TranscriptEventStream>(256)), m_requestedLocale(std::move(locale)),
      m_glossary(std::move(glossary)), m_service(std::move(service)),
      m_input(std::make_unique<RecognizerInput>())
{}

SpeechRecognizer::~SpeechRecognizer()
{
    m_input->finish();
    if (m_reservedPack)
        m_service.config().store->release(*m_reservedPack);
}

QCoro::Task<std::optional<AudioFormat>> SpeechRecognizer::inputFormat()
{
    co_return m_decoderFormat;
}

QCoro::Task<> SpeechRecognizer::prepare()
{
    if (!m_service.isAvailable())
        throw TranscriberError::notAvailableOnThisDevice();
    const std::optional<QString> locale = m_service.supportedLocale(m_requestedLocale);
    if (!locale)
        throw TranscriberError::localeNotSupported(m_requestedLocale);
    m_resolvedLocale = locale;

    co_await installAssetsIfNeeded(*locale);

    SpeechDecoder::EngineFactory factory;
    if (m_transcriber == vosk)
        factory = [library = m_service.voskLibrary(), path = m_voskPath](const QStringList&) {
            return std::make_unique<VoskEngine>(library, path);
        };
    else
        factory = [path = m_service.config().pocketSphinxModelPath](const QStringList&) {
            return std::make_unique<PocketSphinxEngine>(path);
        };
    // Every engine: an end point at least every 20 s, even in speech without a pause.
    auto decoder = std::make_unique<SpeechDecoder>(
        [factory = std::move(factory)](const QStringList& glossary) {
            return std::make_unique<UtteranceLimiter>(factory(glossary));
        });
    if (!m_glossary.isEmpty())
        decoder->setGlossary(m_glossary);
    m_decoderFormat = SpeechDecoder::recognizerFormat();
    co_await decoder->loadModel();
    m_decoder = std::move(decoder);
    Log::info(Log::speech(), "识别器就绪 locale=%s format=%s", *locale,
              m_decoderFormat->toString());
}

QCoro::Task<> SpeechRecognizer::installAssetsIfNeeded(QString locale)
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
            if (!m_service.pocketSphinxCovers(locale)) {
                Log::error(Log::speech(), "语音识别模型下载失败: %s", description);
                throw TranscriberError::assetInstallFailed(description);
            }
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

QCoro::Task<> SpeechRecognizer::start()
{
    if (!m_decoder || m_transcriber.isEmpty())
        throw TranscriberError::notPrepared();
    const auto input = co_await m_decoder->makeInputStream();
    m_input->attach(input);
    // Held by the worker: the stream, never the recognizer. Named, not
    // temporaries: GCC 12 mishandles temporaries inside co_await expressions.
    SpeechDecoder::ResultHandler onResult = [events = m_events](const SpeechResult& result) {
        events->push(result.isFinal ? TranscriptEvent::makeFinalized(result.text)
                                    : TranscriptEvent::makeVolatile(result.text));
    };
    SpeechDecoder::FailureHandler onFailure = [events = m_events](const QString& description) {
        Log::error(Log::speech(), "识别结果流中断: %s", description);
        events->push(TranscriptEvent::makeFailed(description));
    };
    co_await m_decoder->start(input, std::move(onResult), std::move(onFailure));
    Log::info(Log::speech(), "识别已启动");
}

void SpeechRecognizer::append(const PcmBuffer& buffer)
{
    m_input->push(buffer);
}

QCoro::Task<> SpeechRecognizer::finish()
{
    m_input->finish();
    if (m_decoder) {
        std::exception_ptr failure;
        try {
            co_await m_decoder->drainAndFinish();
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure) {
            Log::debug(Log::speech(), "finalizeAndFinish: %s", errorDescription(failure));
            co_await m_decoder->cancelAndFinish();
        }
    }
    if (m_reservedPack) {
        m_service.config().store->release(*m_reservedPack);
        m_reservedPack.reset();
    }
    m_decoder.reset();
    m_transcriber.clear();
    m_events->finish();
    Log::info(Log::speech(), "识别已停止");
}
