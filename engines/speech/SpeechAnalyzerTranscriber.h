#pragma once

#include "contracts/Transcriber.h"
#include "speech/SpeechService.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <memory>
#include <optional>

class AudioInputSink;
class SpeechAnalyzer;

// The on-device recognizer behind the Transcriber contract: Vosk when its
// library and a model for the language are there (downloaded on first use),
// PocketSphinx otherwise. The engine runs on its own worker thread.
class SpeechAnalyzerTranscriber : public Transcriber
{
public:
    // locale: BCP-47 («en-US»); contextualStrings: glossary terms, in order.
    SpeechAnalyzerTranscriber(QString locale, QStringList contextualStrings,
                              SpeechService service = SpeechService::system());
    ~SpeechAnalyzerTranscriber() override;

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
    QStringList m_contextualStrings;
    SpeechService m_service;
    // The engine chosen for the resolved locale ("vosk", "pocketsphinx").
    QString m_transcriber;
    std::unique_ptr<SpeechAnalyzer> m_analyzer;
    std::optional<QString> m_resolvedLocale;
    std::optional<AudioFormat> m_analyzerFormat;
    std::unique_ptr<AudioInputSink> m_sink;
    std::optional<QString> m_reservedPack;
    QString m_voskPath;
    std::atomic<double> m_installationProgress{1.0};
};
