#include "tests/support/StderrCapture.h"
#include "tests/support/SyncWait.h"

#include "core/RecognizerInput.h"
#include "core/TolkaraError.h"
#include "engines/speech/SpeechDecoder.h"

#include <QTest>

#include <condition_variable>
#include <mutex>

namespace {

// An engine that stalls on its first buffer until released, and notes what it saw.
struct StallingEngine : SpeechEngine
{
    struct Shared
    {
        std::mutex mutex;
        std::condition_variable changed;
        bool stalled = false;
        bool released = false;
        std::vector<std::int16_t> firstSamples;
    };

    explicit StallingEngine(std::shared_ptr<Shared> shared) : shared(std::move(shared)) {}
    QString name() const override { return QStringLiteral("stalling"); }
    void accept(Samples block, std::vector<SpeechResult>& results) override
    {
        std::vector<std::int16_t> scratch;
        const auto samples = block.int16(scratch);
        std::unique_lock lock(shared->mutex);
        shared->firstSamples.push_back(samples.empty() ? -1 : samples[0]);
        shared->stalled = true;
        shared->changed.notify_all();
        shared->changed.wait(lock, [this] { return shared->released; });
        results.push_back({QString::number(samples[0]), false});
    }
    void endUtterance(std::vector<SpeechResult>& results) override
    {
        results.push_back({"end", true});
    }

    std::shared_ptr<Shared> shared;
};

// An engine that answers every buffer, and the end, with the results it is given.
struct ScriptedEngine : SpeechEngine
{
    explicit ScriptedEngine(std::vector<SpeechResult> script) : script(std::move(script)) {}
    QString name() const override { return QStringLiteral("scripted"); }
    void accept(Samples, std::vector<SpeechResult>& results) override
    {
        if (next < script.size())
            results.push_back(script[next++]);
    }
    void endUtterance(std::vector<SpeechResult>& results) override
    {
        while (next < script.size())
            results.push_back(script[next++]);
    }

    std::vector<SpeechResult> script;
    std::size_t next = 0;
};

// An engine of a given sample type that notes the type and first sample of
// what it is handed.
struct SampleTypeEngine : SpeechEngine
{
    struct Seen
    {
        SampleType type = SampleType::Int16;
        double first = 0;
    };

    SampleTypeEngine(SampleType type, std::shared_ptr<Seen> seen)
        : type(type), seen(std::move(seen))
    {}
    QString name() const override { return QStringLiteral("typed"); }
    SampleType sampleType() const override { return type; }
    void accept(Samples samples, std::vector<SpeechResult>&) override
    {
        seen->type = samples.type();
        seen->first = samples.visit([](auto span) { return double(span.front()); });
    }
    void endUtterance(std::vector<SpeechResult>&) override {}

    SampleType type;
    std::shared_ptr<Seen> seen;
};

// Sentence case and a full stop; throws on «boom», and gives back nothing for «blank».
struct TestPunctuator : Punctuator
{
    QString punctuate(const QString& text) override
    {
        if (text.contains(QStringLiteral("boom")))
            throw PlatformError(QStringLiteral("标点坏了"));
        if (text == QStringLiteral("blank"))
            return QStringLiteral(" ");
        return text.left(1).toUpper() + text.mid(1) + QLatin1Char('.');
    }
};

// «~text» is a volatile result, «text» a final one.
std::vector<SpeechResult> resultsOf(const QStringList& texts)
{
    std::vector<SpeechResult> results;
    for (const QString& text : texts)
        results.push_back(text.startsWith(QLatin1Char('~')) ? SpeechResult{text.mid(1), false}
                                                            : SpeechResult{text, true});
    return results;
}

QCoro::Task<> noteWhenDone(QCoro::Task<> task, bool* done)
{
    co_await std::move(task);
    *done = true;
}

// One block of the recognizer's input (100 ms), every sample n.
PcmBuffer numbered(int n)
{
    PcmBuffer buffer({16000.0, 1, SampleType::Int16, true}, 1600);
    std::fill(buffer.int16Samples().begin(), buffer.int16Samples().end(), std::int16_t(n));
    return buffer;
}

} // namespace

class SpeechDecoderTest : public QObject
{
    Q_OBJECT
private slots:
    void appendNeverWaitsForAStalledEngine()
    {
        qunsetenv("JOURNAL_STREAM"); // the log goes to standard error, where the test reads it
        StderrCapture log;
        auto shared = std::make_shared<StallingEngine::Shared>();
        SpeechDecoder decoder(
            [shared](const QStringList&) { return std::make_unique<StallingEngine>(shared); });
        syncWait(decoder.loadModel());
        RecognizerInput sink;
        const auto input = syncWait(decoder.makeInputStream());
        sink.attach(input);
        std::vector<SpeechResult> results;
        std::mutex resultsMutex;
        syncWait(decoder.start(
            input,
            [&](const SpeechResult& r) {
                std::lock_guard lock(resultsMutex);
                results.push_back(r);
            },
            [](const QString&) {}));

        sink.push(numbered(0));
        {
            std::unique_lock lock(shared->mutex);
            QVERIFY(shared->changed.wait_for(lock, std::chrono::seconds(10),
                                             [&] { return shared->stalled; }));
        }
        // The engine is stuck: every append returns, and only the newest 64 wait.
        for (int n = 1; n <= 200; ++n)
            sink.push(numbered(n));
        QCOMPARE(input->droppedCount(), std::size_t(200 - 64));

        {
            std::lock_guard lock(shared->mutex);
            shared->released = true;
            shared->changed.notify_all();
        }
        sink.finish();
        syncWait(decoder.drainAndFinish());
        QCOMPARE(shared->firstSamples.size(), std::size_t(65));
        QCOMPARE(shared->firstSamples[1], std::int16_t(200 - 63));
        QCOMPARE(shared->firstSamples.back(), std::int16_t(200));
        QCOMPARE(results.back(), (SpeechResult{"end", true}));
        // After the end, a later append is dropped without harm.
        sink.push(numbered(201));
        // Told once for the burst, with its count, not once a block.
        const QString text = log.text();
        QCOMPARE(text.count(QStringLiteral("识别跟不上")), 1);
        QVERIFY2(text.contains(QStringLiteral("error [audio] 识别跟不上，丢弃了 136 段音频")),
                 qPrintable(text));
    }

    // A stop may come while an engine switch waits for the end: both go on.
    void everyWaiterForTheEndResumes()
    {
        auto shared = std::make_shared<StallingEngine::Shared>();
        SpeechDecoder decoder(
            [shared](const QStringList&) { return std::make_unique<StallingEngine>(shared); });
        syncWait(decoder.loadModel());
        const auto input = syncWait(decoder.makeInputStream());
        syncWait(decoder.start(
            input, [](const SpeechResult&) {}, [](const QString&) {}));
        input->push(numbered(1));
        {
            std::unique_lock lock(shared->mutex);
            QVERIFY(shared->changed.wait_for(lock, std::chrono::seconds(10),
                                             [&] { return shared->stalled; }));
        }
        bool switched = false;
        bool stopped = false;
        noteWhenDone(decoder.cancelAndFinish(), &switched);
        noteWhenDone(decoder.drainAndFinish(), &stopped);
        {
            std::lock_guard lock(shared->mutex);
            shared->released = true;
            shared->changed.notify_all();
        }
        QTRY_VERIFY_WITH_TIMEOUT(switched && stopped, 20000);
    }

    void cancelDropsWhatIsQueued()
    {
        auto shared = std::make_shared<StallingEngine::Shared>();
        SpeechDecoder decoder(
            [shared](const QStringList&) { return std::make_unique<StallingEngine>(shared); });
        syncWait(decoder.loadModel());
        const auto input = syncWait(decoder.makeInputStream());
        std::vector<SpeechResult> results;
        syncWait(decoder.start(
            input, [&](const SpeechResult& r) { results.push_back(r); }, [](const QString&) {}));
        input->push(numbered(1));
        {
            std::unique_lock lock(shared->mutex);
            QVERIFY(shared->changed.wait_for(lock, std::chrono::seconds(10),
                                             [&] { return shared->stalled; }));
        }
        for (int n = 2; n <= 10; ++n)
            input->push(numbered(n));
        auto cancelled = decoder.cancelAndFinish();
        {
            std::lock_guard lock(shared->mutex);
            shared->released = true;
            shared->changed.notify_all();
        }
        syncWait(std::move(cancelled));
        QCOMPARE(shared->firstSamples.size(), std::size_t(1));
        QCOMPARE(results.size(), std::size_t(1));
    }

    // The recognizer asks for the engine's own sample type and hands blocks
    // of it over untouched: a neural engine reads the converter's floats.
    void asksForTheEngineSampleType_data()
    {
        QTest::addColumn<SampleType>("engine");
        QTest::addColumn<SampleType>("block");
        QTest::addColumn<double>("first"); // what the engine reads of a first sample 0.3
        QTest::newRow("float engine, float block")
            << SampleType::Float32 << SampleType::Float32 << double(0.3f);
        QTest::newRow("int16 engine, int16 block")
            << SampleType::Int16 << SampleType::Int16 << double(Samples::toInt16(0.3f));
        // Another sample type is still read, as it comes.
        QTest::newRow("int16 engine, float block")
            << SampleType::Int16 << SampleType::Float32 << double(0.3f);
    }
    void asksForTheEngineSampleType()
    {
        QFETCH(SampleType, engine);
        QFETCH(SampleType, block);
        QFETCH(double, first);
        auto seen = std::make_shared<SampleTypeEngine::Seen>();
        SpeechDecoder decoder([engine, seen](const QStringList&) {
            return std::make_unique<SampleTypeEngine>(engine, seen);
        });
        syncWait(decoder.loadModel());
        QCOMPARE(decoder.inputFormat(), (AudioFormat{16000.0, 1, engine, true}));
        const auto input = syncWait(decoder.makeInputStream());
        syncWait(decoder.start(
            input, [](const SpeechResult&) {}, [](const QString&) {}));
        PcmBuffer buffer({16000.0, 1, block, true}, 1600);
        if (block == SampleType::Float32)
            std::fill(buffer.floatSamples().begin(), buffer.floatSamples().end(), 0.3f);
        else
            std::fill(buffer.int16Samples().begin(), buffer.int16Samples().end(),
                      Samples::toInt16(0.3f));
        input->push(std::move(buffer));
        syncWait(decoder.drainAndFinish());
        QCOMPARE(seen->type, block);
        QCOMPARE(seen->first, first);
    }

    void handsOverPlainText()
    {
        // What Vosk's Chinese model and a careless engine write.
        const std::vector<SpeechResult> script{{QStringLiteral("你好 世界"), false},
                                               {QStringLiteral(" \n "), false},
                                               {QStringLiteral("  用  Python 写 "), true}};
        SpeechDecoder decoder(
            [script](const QStringList&) { return std::make_unique<ScriptedEngine>(script); });
        syncWait(decoder.loadModel());
        const auto input = syncWait(decoder.makeInputStream());
        std::vector<SpeechResult> results;
        syncWait(decoder.start(
            input, [&](const SpeechResult& r) { results.push_back(r); }, [](const QString&) {}));
        input->push(numbered(1));
        input->push(numbered(2));
        syncWait(decoder.drainAndFinish());
        const std::vector<SpeechResult> expected{{QStringLiteral("你好世界"), false},
                                                 {QStringLiteral("用 Python 写"), true}};
        QCOMPARE(results, expected);
    }

    void punctuatesFinalResults_data()
    {
        QTest::addColumn<QStringList>("script");
        QTest::addColumn<bool>("punctuatorLoads");
        QTest::addColumn<QStringList>("delivered");
        QTest::addColumn<QString>("logged");
        QTest::newRow("final results only")
            << QStringList{"~tell me", "tell me about it", "~why", "why not"} << true
            << QStringList{"~tell me", "Tell me about it.", "~why", "Why not."} << QString();
        QTest::newRow("a failing result arrives unpunctuated, logged once")
            << QStringList{"boom one", "two", "boom three"} << true
            << QStringList{"boom one", "Two.", "boom three"}
            << QStringLiteral("加标点失败，原样输出: 标点坏了");
        QTest::newRow("an answer without words keeps the words")
            << QStringList{"blank"} << true << QStringList{"blank"} << QString();
        QTest::newRow("no punctuation model")
            << QStringList{"~how", "how are you"} << false << QStringList{"~how", "how are you"}
            << QStringLiteral("标点模型无法加载，识别结果不加标点: 模型坏了");
    }

    void punctuatesFinalResults()
    {
        QFETCH(QStringList, script);
        QFETCH(bool, punctuatorLoads);
        QFETCH(QStringList, delivered);
        QFETCH(QString, logged);
        qunsetenv("JOURNAL_STREAM"); // the log goes to standard error, where the test reads it
        const std::vector<SpeechResult> results = resultsOf(script);
        SpeechDecoder decoder(
            [results](const QStringList&) { return std::make_unique<ScriptedEngine>(results); });
        decoder.setPunctuator([punctuatorLoads]() -> std::unique_ptr<Punctuator> {
            if (!punctuatorLoads)
                throw PlatformError(QStringLiteral("模型坏了"));
            return std::make_unique<TestPunctuator>();
        });
        StderrCapture log;
        syncWait(decoder.loadModel());
        const auto input = syncWait(decoder.makeInputStream());
        std::vector<SpeechResult> received;
        syncWait(decoder.start(
            input, [&](const SpeechResult& r) { received.push_back(r); }, [](const QString&) {}));
        for (qsizetype n = 0; n < script.size(); ++n)
            input->push(numbered(int(n)));
        syncWait(decoder.drainAndFinish());
        QCOMPARE(received, resultsOf(delivered));
        const QString text = log.text();
        if (logged.isEmpty())
            QVERIFY2(!text.contains(QStringLiteral("标点")), qPrintable(text));
        else
            QCOMPARE(text.count(logged), 1);
    }

    void engineThatCannotLoadFailsPrepare()
    {
        SpeechDecoder decoder([](const QStringList&) -> std::unique_ptr<SpeechEngine> {
            throw PlatformError(QStringLiteral("模型坏了"));
        });
        QVERIFY_THROWS_EXCEPTION(PlatformError, syncWait(decoder.loadModel()));
    }
};

QTEST_GUILESS_MAIN(SpeechDecoderTest)
#include "SpeechDecoderTest.moc"
