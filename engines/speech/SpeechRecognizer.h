#pragma once

#include "core/Transcriber.h"
#include "engines/speech/SpeechService.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <memory>
#include <optional>

class RecognizerInput;
class SpeechDecoder;

// The on-device recognizer behind the Transcriber contract: Vosk when its
// library and a model for the language are there (downloaded on first use),
// PocketSphinx otherwise. The engine runs on its own worker thread.
class SpeechRecognizer : public Transcriber
{
public:
    // locale: BCP-47 («en-US»); glossary: glossary terms, in order.
    SpeechRecognizer(QString locale, QStringList glossary,
                     SpeechService service = SpeechService::system());
    ~SpeechRecognizer() override;

    std::shared_ptr<TranscriptEventStream> events() override { return m_events; }
    QCoro::Task<std::optional<AudioFormat>> inputFormat() override;
    QCoro::Task<> prepare() override;
    QCoro::Task<> start() override;
    void append(const PcmBuffer& buffer) override;
    QCoro::Task<> finish() override;

    // Download progress of the model, 0..1; 1 when nothing is downloading.
    double installationProgress() const { return m_installationProgress.load(); }
    // Set by prepare(): the model locale and the engine ("vosk", "pocketsphinx").
    std::optional<QString> resolvedLocale() const { return m_resolvedLocale; }
    QString engineName() const { return m_transcriber; }

private:
    QCoro::Task<> installAssetsIfNeeded(QString locale);

    std::shared_ptr<TranscriptEventStream> m_events;
    QString m_requestedLocale;
    QStringList m_glossary;
    SpeechService m_service;
    // The engine chosen for the resolved locale ("vosk", "pocketsphinx").
    QString m_transcriber;
    std::unique_ptr<SpeechDecoder> m_decoder;
    std::optional<QString> m_resolvedLocale;
    std::optional<AudioFormat> m_decoderFormat;
    std::unique_ptr<RecognizerInput> m_input;
    std::optional<QString> m_reservedPack;
    QString m_voskPath;
    std::atomic<double> m_installationProgress{1.0};
};
