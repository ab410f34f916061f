// Recognition of the LibriVox test data through SpeechRecognizer,
// against PocketSphinx decoding the same audio directly: CPU time, and the
// time from the end of each utterance to its finalized event.

#include "tests/engines/speech/LibriVox.h"
#include "tests/support/SyncWait.h"

#include "engines/speech/PocketSphinxEngine.h"
#include "engines/speech/SpeechRecognizer.h"

#include <QCoreApplication>
#include <QEventLoop>

#include <pocketsphinx.h>
#include <sphinxbase/err.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <optional>
#include <thread>

namespace {

const QString modelPath = QStringLiteral("/usr/share/pocketsphinx/model/en-us");
constexpr int chunkFrames = 1600; // 100 ms, as the capture delivers
const int runs = qEnvironmentVariableIntValue("BENCH_RUNS") > 0
                     ? qEnvironmentVariableIntValue("BENCH_RUNS")
                     : 3;

using Clock = std::chrono::steady_clock;

double processCpuSeconds()
{
    timespec t;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

struct Audio
{
    std::vector<PcmBuffer> chunks;
    // Per utterance: the index of the chunk holding its last sample.
    std::vector<size_t> lastSpeechChunk;
    double seconds = 0;
};

// The five recordings, one second of silence after each but the last.
Audio loadAudio()
{
    std::vector<std::int16_t> samples;
    std::vector<size_t> ends;
    const QStringList ids = LibriVox::ids();
    for (qsizetype i = 0; i < ids.size(); ++i) {
        const auto file = LibriVox::samples(ids[i]);
        samples.insert(samples.end(), file.begin(), file.end());
        ends.push_back((samples.size() - 1) / chunkFrames);
        if (i + 1 < ids.size())
            samples.insert(samples.end(), 16000, 0);
    }
    return {LibriVox::chunks(samples, chunkFrames), ends, double(samples.size()) / 16000.0};
}

struct DirectResult
{
    double cpu = 0;
    QStringList finals;
    // Chunk index at which each final came out (the chunk count: at the end).
    std::vector<size_t> finalChunk;
    // Paced runs: seconds from the closing chunk's arrival to the final text.
    std::vector<double> latency;
};

// PocketSphinx on its own, doing what the engine does: feed, watch the
// voice-activity detector, a hypothesis every 100 ms of speech, the final one
// at each end. With a pace, chunks arrive as from a capture.
DirectResult decodeDirectly(const Audio& audio, bool partials,
                            std::optional<std::chrono::microseconds> pace = std::nullopt)
{
    QByteArrayList arguments = PocketSphinxEngine::decoderArguments(modelPath);
    arguments.prepend("bench");
    std::vector<char*> argv;
    for (QByteArray& a : arguments)
        argv.push_back(a.data());
    err_set_logfp(nullptr);
    cmd_ln_t* config = cmd_ln_parse_r(nullptr, ps_args(), int(argv.size()), argv.data(), TRUE);
    ps_decoder_t* decoder = ps_init(config);

    DirectResult result;
    const double start = processCpuSeconds();
    ps_start_utt(decoder);
    bool inSpeech = false;
    size_t since = 0;
    auto endUtterance = [&](size_t chunk, Clock::time_point arrived) {
        ps_end_utt(decoder);
        const char* hyp = ps_get_hyp(decoder, nullptr);
        if (hyp && *hyp) {
            result.finals << QString::fromUtf8(hyp);
            result.finalChunk.push_back(chunk);
            result.latency.push_back(std::chrono::duration<double>(Clock::now() - arrived).count());
        }
        ps_start_utt(decoder);
        inSpeech = false;
        since = 0;
    };
    auto next = Clock::now();
    for (size_t i = 0; i < audio.chunks.size(); ++i) {
        // When a capture would deliver it, even if decoding lags behind.
        auto arrived = Clock::now();
        if (pace) {
            std::this_thread::sleep_until(next);
            arrived = next;
            next += *pace;
        }
        const auto samples = audio.chunks[i].int16Samples();
        ps_process_raw(decoder, samples.data(), samples.size(), FALSE, FALSE);
        const bool now = ps_get_in_speech(decoder);
        if (inSpeech && !now) {
            endUtterance(i, arrived);
            continue;
        }
        inSpeech = now;
        if (inSpeech && partials &&
            (since += samples.size()) >= PocketSphinxEngine::partialInterval) {
            since = 0;
            ps_get_hyp(decoder, nullptr);
        }
    }
    if (inSpeech)
        endUtterance(audio.chunks.size(), Clock::now());
    result.cpu = processCpuSeconds() - start;
    ps_end_utt(decoder);
    ps_free(decoder);
    cmd_ln_free_r(config);
    return result;
}

struct TranscriberResult
{
    double cpu = 0;
    QStringList finals;
    // Seconds from appending the chunk that closed each utterance (or from
    // finish() for the last one) to its finalized event on the main thread.
    std::vector<double> latency;
};

QCoro::Task<> collect(std::shared_ptr<TranscriptEventStream> events, QStringList* finals,
                      std::vector<Clock::time_point>* arrivals)
{
    while (auto event = co_await events->next())
        if (event->kind == TranscriptEvent::Kind::Finalized) {
            *finals << event->text;
            arrivals->push_back(Clock::now());
        }
}

// pace: wall time per chunk (100 ms of audio).
TranscriberResult runTranscriber(const Audio& audio, const std::vector<size_t>& closingChunks,
                                 std::chrono::microseconds pace)
{
    SpeechRecognizer transcriber(QStringLiteral("en-US"), {},
                                 SpeechService({nullptr, modelPath, {}, {}}));
    TranscriberResult result;
    std::vector<Clock::time_point> arrivals;
    collect(transcriber.events(), &result.finals, &arrivals);

    const double start = processCpuSeconds();
    syncWait(transcriber.prepare());
    const double loaded = processCpuSeconds();
    syncWait(transcriber.start());

    std::vector<Clock::time_point> appended(audio.chunks.size() + 1);
    QEventLoop running;
    std::thread capture([&] {
        auto next = Clock::now();
        for (size_t i = 0; i < audio.chunks.size(); ++i) {
            std::this_thread::sleep_until(next);
            appended[i] = next;
            next += pace;
            transcriber.append(audio.chunks[i]);
        }
        QMetaObject::invokeMethod(&running, &QEventLoop::quit, Qt::QueuedConnection);
    });
    running.exec();
    capture.join();
    appended.back() = Clock::now();
    syncWait(transcriber.finish());
    // Model loading is the same for both sides and not part of the decoding.
    result.cpu = processCpuSeconds() - start - (loaded - start);

    for (size_t i = 0; i < arrivals.size() && i < closingChunks.size(); ++i)
        result.latency.push_back(
            std::chrono::duration<double>(arrivals[i] - appended[closingChunks[i]]).count());
    return result;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const Audio audio = loadAudio();
    std::printf("audio: %.1f s in %zu chunks of %d frames, %d runs\n", audio.seconds,
                audio.chunks.size(), chunkFrames, runs);

    // Interleaved, so that a busy machine weighs on both sides alike. The
    // transcriber gets the audio in real time, as from a capture: faster, a
    // busy machine's engine falls behind and the bounded input drops audio
    // (less work, a flattering figure). CPU time does not count waiting.
    std::vector<double> direct, directPlain, through;
    DirectResult reference;
    for (int run = 0; run < runs; ++run) {
        reference = decodeDirectly(audio, true);
        direct.push_back(reference.cpu);
        directPlain.push_back(decodeDirectly(audio, false).cpu);
        const TranscriberResult result =
            runTranscriber(audio, reference.finalChunk, std::chrono::microseconds(100000));
        through.push_back(result.cpu);
        if (result.finals != reference.finals)
            std::printf("warning: run %d lost audio (texts differ from the direct decode)\n", run);
    }
    const auto minimum = [](const std::vector<double>& v) {
        return *std::min_element(v.begin(), v.end());
    };
    std::printf("CPU s        | median | minimum\n");
    std::printf("direct       | %.3f | %.3f\n", median(direct), minimum(direct));
    std::printf("no partials  | %.3f | %.3f\n", median(directPlain), minimum(directPlain));
    std::printf("transcriber  | %.3f | %.3f\n", median(through), minimum(through));
    std::printf("ratio        | %.3f | %.3f\n", median(through) / median(direct),
                minimum(through) / minimum(direct));
    std::printf("CPU per audio second (median): direct %.3f, transcriber %.3f\n",
                median(direct) / audio.seconds, median(through) / audio.seconds);

    // Real time, both sides, for the latency from the chunk that closes an
    // utterance (the end of input for the last one) to its final text.
    const int paceMs = qEnvironmentVariableIntValue("BENCH_PACE_MS");
    const auto realTime = std::chrono::microseconds(1000 * (paceMs > 0 ? paceMs : 100));
    const DirectResult alone = decodeDirectly(audio, true, realTime);
    const TranscriberResult live = runTranscriber(audio, alone.finalChunk, realTime);
    std::printf("CPU, both fed in real time: direct %.3f s, transcriber %.3f s, ratio %.3f\n",
                alone.cpu, live.cpu, live.cpu / alone.cpu);
    const bool oneUtterancePerFile = alone.finalChunk.size() == audio.lastSpeechChunk.size();
    std::printf("\nutterance | VAD end point after speech | engine alone | through transcriber | "
                "difference\n");
    for (size_t i = 0; i < live.latency.size() && i < alone.latency.size(); ++i) {
        const bool atFinish = alone.finalChunk[i] >= audio.chunks.size();
        QString endpoint = QStringLiteral("-");
        if (atFinish)
            endpoint = QStringLiteral("finish()");
        else if (oneUtterancePerFile)
            endpoint = QStringLiteral("%1 s").arg(
                double(alone.finalChunk[i] - audio.lastSpeechChunk[i]) * 0.1, 0, 'f', 1);
        std::printf("%zu | %s | %.1f ms | %.1f ms | %+.1f ms\n", i + 1, qPrintable(endpoint),
                    alone.latency[i] * 1000, live.latency[i] * 1000,
                    (live.latency[i] - alone.latency[i]) * 1000);
    }
    std::printf("\nfinal texts match the direct decode: %s\n",
                live.finals == reference.finals ? "yes" : "no");
    std::printf("WER %.1f%%\n",
                LibriVox::wordErrorRate(LibriVox::referenceWords(),
                                        live.finals.join(' ').split(' ', Qt::SkipEmptyParts)) *
                    100);
    return 0;
}
