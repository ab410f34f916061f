// Cost of one recognizer event as the event pump spends it: ingest, then
// the pending text for the caption panel.
#include "text/Segmenter.h"

#include <benchmark/benchmark.h>

#include <QStringList>

using namespace Qt::StringLiterals;

namespace {

// Speech as a recognizer delivers it: per utterance a few growing volatile
// hypotheses, then the finalized words.
QList<TranscriptEvent> streamOf(const QString& transcript, int wordsPerUtterance)
{
    const QStringList words = transcript.split(u' ', Qt::SkipEmptyParts);
    QList<TranscriptEvent> events;
    for (qsizetype first = 0; first < words.size(); first += wordsPerUtterance) {
        const QStringList utterance = words.mid(first, wordsPerUtterance);
        for (qsizetype n = 1; n < utterance.size(); ++n)
            events.append(TranscriptEvent::makeVolatile(utterance.first(n).join(u' ')));
        events.append(TranscriptEvent::makeFinalized(utterance.join(u' ')));
    }
    return events;
}

// Run-on speech with no sentence end: the buffer stays between 70 and 140
// characters and every pass goes through the hard cut.
const QString runOn =
    u"so what I would like to understand is how you approached the migration of the billing "
    "service and which trade-offs you made along the way, in particular around consistency, "
    "because we had a similar situation last year and we ended up keeping both systems running "
    "for a long time, which was expensive and made every release slower than it should have "
    "been, and I am curious whether you found a better way to split the work between teams"_s;

const QString interview =
    u"Thanks for joining us today. Could you start by telling me a little about yourself? "
    "I see you worked at Acme Inc. for about 3.5 years. What was your main responsibility "
    "there, e.g. the services you owned? Well... I mean the day-to-day work. How did you "
    "handle on-call; did you have a rotation? Tell me about a time you disagreed with your "
    "manager, Dr. Smith, and how it ended. Why do you want to join this team?"_s;

const QString chinese =
    u"谢谢你今天来参加面试，我们先从你的经历开始吧，你在上一家公司主要负责哪些系统，"
    "团队有多少人，你们是怎么分工的，遇到线上故障的时候通常怎么处理，有没有值班制度，"
    "你觉得自己最大的优点是什么，为什么想加入我们这个团队"_s;

void runStream(benchmark::State& state, const QList<TranscriptEvent>& events)
{
    Segmenter segmenter;
    double t = 0;
    qsizetype next = 0;
    qsizetype largestBuffer = 0;
    for (auto _ : state) {
        t += 0.2;
        QList<Sentence> sentences = segmenter.ingest(events[next], t);
        QString pending = segmenter.pendingText();
        benchmark::DoNotOptimize(sentences);
        benchmark::DoNotOptimize(pending);
        largestBuffer = std::max(largestBuffer, segmenter.buffer().size());
        next = (next + 1) % events.size();
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["largest_buffer"] = double(largestBuffer);
}

void runOnSpeech(benchmark::State& state)
{
    runStream(state, streamOf(runOn, 4));
}

void interviewQuestions(benchmark::State& state)
{
    runStream(state, streamOf(interview, 4));
}

// Chinese comes without spaces: every character is one word.
void chineseSpeech(benchmark::State& state)
{
    QString spaced;
    for (QChar c : chinese)
        spaced += c + u' ';
    runStream(state, streamOf(spaced, 6));
}

// The same run-on speech with an emoji in it: no text is plain any more and
// every character goes through the break iterator.
void runOnSpeechWithEmoji(benchmark::State& state)
{
    runStream(state, streamOf(u"👍🏽 "_s + runOn, 4));
}

// A full buffer of 139 characters and one more finalized word: the worst
// case of a single event without a sentence end (a hard cut and a rescan).
void finalizedWordAtFullBuffer(benchmark::State& state)
{
    Segmenter full;
    full.ingest(TranscriptEvent::makeFinalized(runOn.left(139)), 1.0);
    for (auto _ : state) {
        Segmenter segmenter = full;
        QList<Sentence> sentences =
            segmenter.ingest(TranscriptEvent::makeFinalized(u"again"_s), 1.2);
        QString pending = segmenter.pendingText();
        benchmark::DoNotOptimize(sentences);
        benchmark::DoNotOptimize(pending);
    }
    state.SetItemsProcessed(state.iterations());
}

} // namespace

BENCHMARK(runOnSpeech);
BENCHMARK(interviewQuestions);
BENCHMARK(chineseSpeech);
BENCHMARK(runOnSpeechWithEmoji);
BENCHMARK(finalizedWordAtFullBuffer);

BENCHMARK_MAIN();
