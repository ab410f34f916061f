#include "tests/engines/speech/ContinuousSpeech.h"
#include "tests/support/SyncWait.h"
#include "tests/engines/speech/LibriVox.h"
#include "tests/support/StderrCapture.h"

#include "core/TranscriberError.h"
#include "engines/assets/ModelStore.h"
#include "engines/speech/SpeechRecognizer.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <thread>

namespace {

const QString pocketSphinxModel = QStringLiteral("/usr/share/pocketsphinx/model/en-us");

SpeechService pocketSphinxOnly()
{
    return SpeechService({nullptr, pocketSphinxModel, {}, {}});
}

struct Received
{
    TranscriptEvent event;
    bool afterFinish = false;
};

// Reads every event until the stream ends, noting which came once finish() had begun.
QCoro::Task<> collect(std::shared_ptr<TranscriptEventStream> events, std::vector<Received>* out,
                      const std::atomic<bool>* finishing, bool* ended)
{
    while (auto event = co_await events->next())
        out->push_back({*event, finishing->load()});
    *ended = true;
}

std::optional<TranscriberError> prepareError(SpeechRecognizer& transcriber)
{
    try {
        syncWait(transcriber.prepare());
    } catch (const TranscriberError& error) {
        return error;
    }
    return std::nullopt;
}

ModelCatalogue voskCatalogue(const QStringList& locales)
{
    QJsonArray packs;
    for (const QString& locale : locales)
        packs.append(QJsonObject{
            {"id", "vosk-" + locale},
            {"kind", "speech"},
            {"engine", "vosk"},
            {"languages", QJsonArray{locale}},
            {"archive", QJsonObject{{"url", "http://127.0.0.1:9/none.zip"}, {"size", 10}}}});
    return ModelCatalogue::fromJson(QJsonDocument(QJsonObject{{"packs", packs}}).toJson());
}

} // namespace

class SpeechRecognizerTest : public QObject
{
    Q_OBJECT
private slots:
    void recognizesLibriVoxThroughTheContract()
    {
        SpeechRecognizer transcriber(QStringLiteral("en-US"), {QStringLiteral("Dashwood")},
                                     pocketSphinxOnly());
        std::vector<Received> received;
        std::atomic<bool> finishing = false;
        bool ended = false;
        collect(transcriber.events(), &received, &finishing, &ended);

        syncWait(transcriber.prepare());
        QCOMPARE(transcriber.engineName(), QStringLiteral("pocketsphinx"));
        QCOMPARE(transcriber.resolvedLocale(), QStringLiteral("en-US"));
        const auto format = syncWait(transcriber.inputFormat());
        QVERIFY(format);
        QCOMPARE(*format, (AudioFormat{16000.0, 1, SampleType::Int16, true}));
        syncWait(transcriber.start());

        // One second of silence ends each utterance; the last one ends only with finish().
        const QStringList ids = LibriVox::ids();
        std::vector<std::int16_t> audio;
        for (qsizetype i = 0; i < ids.size(); ++i) {
            const auto samples = LibriVox::samples(ids[i]);
            audio.insert(audio.end(), samples.begin(), samples.end());
            if (i + 1 < ids.size())
                audio.insert(audio.end(), 16000, 0);
        }
        std::atomic<bool> captured = false;
        std::thread capture([&] {
            // Five times real time, in blocks of 0.5 s: the 64 that may wait
            // hold all the audio, so a slow, busy machine loses none of it.
            for (const PcmBuffer& buffer : LibriVox::chunks(audio, 8000)) {
                transcriber.append(buffer);
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
            captured = true;
        });
        while (!captured)
            QTest::qWait(50);
        capture.join();
        QTest::qWait(100);
        finishing = true;
        StderrCapture log;
        syncWait(transcriber.finish());
        QTRY_VERIFY(ended);
        QVERIFY(log.text().contains(QStringLiteral("识别已停止")));

        QStringList words;
        int volatileSinceFinal = 0;
        int finals = 0;
        for (const Received& r : received) {
            QVERIFY(!r.event.text.isEmpty());
            if (r.event.kind == TranscriptEvent::Kind::Volatile) {
                ++volatileSinceFinal;
                continue;
            }
            QCOMPARE(r.event.kind, TranscriptEvent::Kind::Finalized);
            QVERIFY2(volatileSinceFinal > 0, qPrintable(r.event.text));
            volatileSinceFinal = 0;
            ++finals;
            words << r.event.text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        }
        QVERIFY(finals >= ids.size());
        // The last utterance came from finish().
        QCOMPARE(received.back().event.kind, TranscriptEvent::Kind::Finalized);
        QVERIFY(received.back().afterFinish);
        const double wer = LibriVox::wordErrorRate(LibriVox::referenceWords(), words);
        qInfo("word error rate %.1f%%: %s", wer * 100, qPrintable(words.join(' ')));
        QVERIFY(wer < 0.35);

        // After finish() the input is closed.
        transcriber.append(LibriVox::chunks(audio).front());
    }

    // Two minutes of speech without a pause, in 2.5 s buffers all queued at
    // once (fewer than the input holds, so none is dropped however slow the
    // engine): the recognizer still settles it piece by piece.
    void endlessSpeechIsFinalizedPieceByPiece()
    {
        QTemporaryDir work;
        const std::vector<std::int16_t> speech = continuousSpeech(work.path(), 120);
        QVERIFY(speech.size() >= 120 * 16000);
        const std::vector<PcmBuffer> buffers = LibriVox::chunks(speech, 40000);
        QVERIFY(buffers.size() < 64);

        SpeechRecognizer transcriber(QStringLiteral("en-US"), {}, pocketSphinxOnly());
        std::vector<Received> received;
        std::atomic<bool> finishing = false;
        bool ended = false;
        collect(transcriber.events(), &received, &finishing, &ended);
        syncWait(transcriber.prepare());
        syncWait(transcriber.start());
        for (const PcmBuffer& buffer : buffers)
            transcriber.append(buffer);
        syncWait(transcriber.finish());
        QTRY_VERIFY(ended);

        // Without an end point every 20 s there would be one final text at the end.
        QStringList finals;
        for (const Received& r : received)
            if (r.event.kind == TranscriptEvent::Kind::Finalized)
                finals << r.event.text;
        QVERIFY2(finals.size() >= qsizetype(speech.size() / (20 * 16000)),
                 qPrintable(finals.join(QStringLiteral(" | "))));
        // 20 s of this voice is some 50 words; all of it would be over 250.
        for (const QString& text : finals)
            QVERIFY2(text.split(QLatin1Char(' '), Qt::SkipEmptyParts).size() <= 80,
                     qPrintable(text));
    }

    void startBeforePrepareFails()
    {
        SpeechRecognizer transcriber(QStringLiteral("en-US"), {}, pocketSphinxOnly());
        try {
            syncWait(transcriber.start());
            QFAIL("started");
        } catch (const TranscriberError& error) {
            QCOMPARE(error.errorCase(), TranscriberError::Case::NotPrepared);
        }
        syncWait(transcriber.finish());
        QVERIFY(transcriber.events()->isFinished());
    }

    void finishEndsNormallyEveryTime()
    {
        SpeechRecognizer transcriber(QStringLiteral("en-US"), {}, pocketSphinxOnly());
        syncWait(transcriber.prepare());
        StderrCapture log;
        syncWait(transcriber.finish());
        syncWait(transcriber.finish());
        QCOMPARE(log.text().count(QStringLiteral("识别已停止")), 2);
        QVERIFY(transcriber.events()->isFinished());
        QVERIFY(!syncWait(transcriber.events()->next()));
        try {
            syncWait(transcriber.start());
            QFAIL("started after finish");
        } catch (const TranscriberError& error) {
            QCOMPARE(error.errorCase(), TranscriberError::Case::NotPrepared);
        }
    }

    void resolvesLocales_data()
    {
        QTest::addColumn<QString>("requested");
        QTest::addColumn<QString>("resolved");
        QTest::newRow("en-US") << "en-US"
                               << "en-US";
        QTest::newRow("en-GB") << "en-GB"
                               << "en-US";
        QTest::newRow("fr-CA") << "fr-CA"
                               << "fr-FR";
        QTest::newRow("zh-CN") << "zh-CN"
                               << "zh-CN";
        QTest::newRow("underscore") << "de_AT"
                                    << "de-DE";
        QTest::newRow("it-IT") << "it-IT" << QString();
    }

    void resolvesLocales()
    {
        QFETCH(QString, requested);
        QFETCH(QString, resolved);
        QTemporaryDir home;
        ModelStore store(home.path(), voskCatalogue({"en-US", "fr-FR", "de-DE", "zh-CN"}));
        SpeechService service(
            {&store, pocketSphinxModel, SpeechService::system().config().voskLibraryCandidates});
        if (!service.isVoskLoadable())
            QSKIP("libvosk.so is not in the build's .deps/lib");
        QCOMPARE(service.supportedLocale(requested).value_or(QString()), resolved);
        if (!resolved.isEmpty())
            return;
        SpeechRecognizer transcriber(requested, {}, service);
        const auto error = prepareError(transcriber);
        QVERIFY(error);
        QCOMPARE(error->errorCase(), TranscriberError::Case::LocaleNotSupported);
        QVERIFY(error->description().contains(QStringLiteral("「it-IT」")));
    }

    // No fallback covers French: the failure and its cause reach the log and the caller.
    void failedDownloadNamesItsCause()
    {
        qunsetenv("JOURNAL_STREAM"); // the log goes to standard error, where the test reads it
        QTemporaryDir home;
        ModelStore store(home.path(), voskCatalogue({"fr-FR"}));
        const SpeechService service(
            {&store, pocketSphinxModel, SpeechService::system().config().voskLibraryCandidates});
        if (!service.isVoskLoadable())
            QSKIP("libvosk.so is not in the build's .deps/lib");
        SpeechRecognizer transcriber(QStringLiteral("fr-FR"), {}, service);
        StderrCapture capture;
        const auto error = prepareError(transcriber);
        const QString log = capture.text();
        QVERIFY(error);
        QCOMPARE(error->errorCase(), TranscriberError::Case::AssetInstallFailed);
        // Nothing listens on the discard port: the connection is refused.
        const QString cause = QStringLiteral("下载中断：Connection refused");
        QCOMPARE(error->description(), QStringLiteral("语音识别模型下载失败：") + cause);
        QVERIFY2(log.contains(QStringLiteral("error [speech] 语音识别模型下载失败: ") + cause),
                 qPrintable(log));
    }

    void withoutVoskOnlyPocketSphinxLanguages()
    {
        QTemporaryDir home;
        ModelStore store(home.path(), voskCatalogue({"fr-FR"}));
        const SpeechService service(
            {&store, pocketSphinxModel, {QStringLiteral("/nonexistent/libvosk.so")}});
        QVERIFY(!service.isVoskLoadable());
        QVERIFY(service.isAvailable());
        QCOMPARE(service.supportedLocale("en-GB"), QStringLiteral("en-US"));
        QVERIFY(!service.supportedLocale("fr-CA"));
        QCOMPARE(service.installedLocales(), QStringList{"en-US"});

        const SpeechService nothing({nullptr, QStringLiteral("/nonexistent"), {}});
        QVERIFY(!nothing.isAvailable());
        SpeechRecognizer transcriber(QStringLiteral("en-US"), {}, nothing);
        const auto error = prepareError(transcriber);
        QVERIFY(error);
        QCOMPARE(error->errorCase(), TranscriberError::Case::NotAvailableOnThisDevice);
    }
};

QTEST_GUILESS_MAIN(SpeechRecognizerTest)
#include "SpeechRecognizerTest.moc"
