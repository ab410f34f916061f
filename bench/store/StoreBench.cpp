// Cost of the caption store's two hot operations: appending a sentence (with
// question detection and trimming at 2000 lines) and writing a translation.
// Each run covers one chunk of 1000 operations out of a stream of 10,000, so
// the chunks show whether the cost grows as the store fills.

#include "text/CaptionStore.h"

#include <benchmark/benchmark.h>

#include <chrono>

namespace {

constexpr int streamLength = 10000;
constexpr int chunkLength = 1000;
// The translation pump trails the recognizer by a few sentences.
constexpr int translationLag = 3;

const QList<Sentence>& stream()
{
    static const QList<Sentence> sentences = [] {
        const QStringList questions{
            u"Can you walk me through the architecture of the last system you built?"_qs,
            u"Tell me about a time you disagreed with your manager"_qs,
            u"为什么想加入我们团队？"_qs,
            u"How would you handle a production outage at three in the morning"_qs,
            u"Describe a project you are proud of."_qs,
        };
        const QStringList statements{
            u"We mostly work with distributed services and a fairly large data pipeline."_qs,
            u"That makes sense, thanks for the detailed explanation."_qs,
            u"我们这边的团队大概有十二个人，分成三个小组。"_qs,
            u"Okay, let's move on to the next part of the interview"_qs,
        };
        QList<Sentence> list;
        list.reserve(streamLength);
        double t = 0;
        for (int i = 0; i < streamLength; ++i) {
            // Six seconds apart, so no sentence joins a round and every one
            // goes through the question detector.
            const QString& text = i % 5 == 0 ? questions.at(i / 5 % questions.size())
                                             : statements.at(i % statements.size());
            list << Sentence::make(text, t, t + 4);
            t += 10;
        }
        return list;
    }();
    return sentences;
}

using Clock = std::chrono::steady_clock;

enum class Measured
{
    Append,
    Translation
};

// Replays the stream up to the end of the chunk, timing only the measured
// operation inside the chunk.
template <Measured measured> void chunk(benchmark::State& state)
{
    const int first = int(state.range(0)) * chunkLength;
    const QList<Sentence>& sentences = stream();
    const QString translation = u"这是一句翻译，长度和真实的译文差不多。"_qs;
    for (auto _ : state) {
        CaptionStore store;
        Clock::duration spent{};
        for (int i = 0; i < first + chunkLength; ++i) {
            const bool timed = i >= first;
            auto start = Clock::now();
            store.append(sentences.at(i));
            if (timed && measured == Measured::Append)
                spent += Clock::now() - start;
            if (i < translationLag)
                continue;
            start = Clock::now();
            store.setTranslation(sentences.at(i - translationLag).id, translation);
            if (timed && measured == Measured::Translation)
                spent += Clock::now() - start;
        }
        state.SetIterationTime(std::chrono::duration<double>(spent).count());
        benchmark::DoNotOptimize(store.lineCount());
    }
    state.counters["lines_at_end"] = std::min(first + chunkLength, CaptionStore::maxLines);
    state.counters["per_op"] = benchmark::Counter(
        chunkLength, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// The line a translation has to look furthest for: the oldest of a full store.
void translateOldest(benchmark::State& state)
{
    CaptionStore store;
    for (const Sentence& sentence : stream())
        store.append(sentence);
    const QUuid oldest = store.lines().first().id;
    const QString texts[2] = {u"甲"_qs, u"乙"_qs};
    int n = 0;
    for (auto _ : state)
        store.setTranslation(oldest, texts[++n % 2]);
    state.counters["per_op"] = benchmark::Counter(1, benchmark::Counter::kIsIterationInvariantRate |
                                                         benchmark::Counter::kInvert);
}

} // namespace

BENCHMARK(chunk<Measured::Append>)
    ->Name("append")
    ->ArgName("chunk")
    ->DenseRange(0, streamLength / chunkLength - 1)
    ->UseManualTime()
    ->Iterations(10)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(chunk<Measured::Translation>)
    ->Name("setTranslation")
    ->ArgName("chunk")
    ->DenseRange(0, streamLength / chunkLength - 1)
    ->UseManualTime()
    ->Iterations(10)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(translateOldest)->Name("setTranslation_oldest_of_2000");

BENCHMARK_MAIN();
