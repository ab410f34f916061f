#include "core/Worker.h"
#include "core/TolkaraError.h"
#include "tests/support/SyncWait.h"

#include <QCoroTask>
#include <QTest>

#include <pthread.h>
#include <sched.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

using namespace std::chrono_literals;

namespace {

// Keeps the calling thread, and the threads it starts meanwhile, on its
// current CPU; restores the thread's own affinity afterwards.
class PinnedToOneCpu
{
public:
    PinnedToOneCpu()
    {
        if (pthread_getaffinity_np(pthread_self(), sizeof m_saved, &m_saved) != 0)
            return;
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(sched_getcpu(), &one);
        m_ok = pthread_setaffinity_np(pthread_self(), sizeof one, &one) == 0;
    }
    ~PinnedToOneCpu()
    {
        if (m_ok)
            pthread_setaffinity_np(pthread_self(), sizeof m_saved, &m_saved);
    }
    bool ok() const { return m_ok; }

private:
    cpu_set_t m_saved;
    bool m_ok = false;
};

// Returns once the worker stops: from then on post() drops a job before it
// returns. Call it while the worker is held in a job, which keeps the probes.
void awaitStop(Worker& worker)
{
    for (;;) {
        auto probe = std::make_shared<int>();
        const std::weak_ptr<int> held = probe;
        worker.post([probe = std::move(probe)] {});
        if (held.expired())
            return;
        std::this_thread::yield();
    }
}

// Holds the worker in its current job until opened.
class Gate
{
public:
    void open()
    {
        {
            std::lock_guard lock(m_mutex);
            m_open = true;
        }
        m_changed.notify_all();
    }
    void pass()
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [this] { return m_open; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_open = false;
};

} // namespace

class WorkerTest : public QObject
{
    Q_OBJECT
private slots:
    void deliversResultAndResumesOnCaller()
    {
        Worker worker(QStringLiteral("test-worker"));
        QThread* ranOn = nullptr;
        QThread* resumedOn = nullptr;
        auto call = [&]() -> QCoro::Task<int> {
            auto job = [&] {
                ranOn = QThread::currentThread();
                return 42;
            };
            const int value = co_await worker.run(std::move(job));
            resumedOn = QThread::currentThread();
            co_return value;
        };
        QCOMPARE(syncWait(call()), 42);
        QVERIFY(ranOn != nullptr);
        QVERIFY(ranOn != thread());
        QCOMPARE(resumedOn, thread());
        QCOMPARE(ranOn->objectName(), QStringLiteral("test-worker"));
    }

    void rethrowsOnCaller()
    {
        Worker worker(QStringLiteral("test-worker"));
        QThread* caughtOn = nullptr;
        QString caught;
        auto call = [&]() -> QCoro::Task<> {
            auto job = [] { throw PlatformError(QStringLiteral("坏了")); };
            try {
                co_await worker.run(std::move(job));
            } catch (const PlatformError& error) {
                caughtOn = QThread::currentThread();
                caught = error.description();
            }
        };
        syncWait(call());
        QCOMPARE(caught, QStringLiteral("坏了"));
        QCOMPARE(caughtOn, thread());
        // The worker goes on after a call that threw.
        auto next = [] { return 7; };
        QCOMPARE(syncWait(worker.run(std::move(next))), 7);
    }

    void runsInOrderOnOneThread()
    {
        Worker worker(QStringLiteral("test-worker"));
        std::vector<int> order; // written by the worker only
        std::vector<QThread*> threads;
        std::vector<QCoro::Task<>> calls;
        for (int i = 0; i < 50; ++i) {
            auto job = [&, i] {
                order.push_back(i);
                threads.push_back(QThread::currentThread());
            };
            if (i % 2)
                worker.post(std::move(job));
            else
                calls.push_back(worker.run(std::move(job)));
        }
        for (QCoro::Task<>& call : calls)
            syncWait(std::move(call));
        auto last = [] {};
        syncWait(worker.run(std::move(last)));
        QCOMPARE(order.size(), 50u);
        for (int i = 0; i < 50; ++i) {
            QCOMPARE(order[i], i);
            QCOMPARE(threads[i], threads.front());
        }
    }

    void postAtRunsAtDueTimeInOrder()
    {
        Worker worker(QStringLiteral("test-worker"));
        std::vector<int> order;
        const auto start = Worker::Clock::now();
        Worker::Clock::time_point ranAt;
        // Written on the worker: read here only after a call it has answered.
        std::atomic<int> ran = 0;
        worker.postAt(start + 60ms, [&] {
            order.push_back(2);
            ranAt = Worker::Clock::now();
            ++ran;
        });
        worker.postAt(start + 60ms, [&] {
            order.push_back(3);
            ++ran;
        });
        worker.postAt(start, [&] {
            order.push_back(1);
            ++ran;
        });
        QTRY_COMPARE(ran.load(), 3);
        syncWait(worker.run([] {}));
        QCOMPARE(order, (std::vector<int>{1, 2, 3}));
        QVERIFY(ranAt >= start + 60ms);
    }

    // A call the worker drops fails with the stopped error instead of hanging.
    void callAfterStopFails_data()
    {
        QTest::addColumn<bool>("custom");
        QTest::newRow("generic error") << false;
        QTest::newRow("owner's error") << true;
    }
    void callAfterStopFails()
    {
        QFETCH(bool, custom);
        const QString text = QStringLiteral("翻译已取消。");
        Worker worker(QStringLiteral("test-worker"),
                      custom ? std::make_exception_ptr(PlatformError(text)) : nullptr);
        worker.stop();
        worker.stop();
        bool ran = false;
        auto job = [&] { ran = true; };
        try {
            syncWait(worker.run(std::move(job)));
            QFAIL("a call after the stop ran");
        } catch (const PlatformError& error) {
            if (custom)
                QCOMPARE(error.description(), text);
            else
                QVERIFY(!error.description().isEmpty());
        }
        worker.post([&] { ran = true; });
        QVERIFY(!ran);
    }

    // Destroying the worker lets the job under way finish and joins its thread;
    // the queued call fails, the running one still delivers.
    void destructionJoinsAndDropsQueued()
    {
        auto worker = std::make_unique<Worker>(QStringLiteral("test-worker"));
        Gate entered;
        Gate release;
        std::atomic<bool> finished{false};
        bool queuedRan = false;
        bool delayedRan = false;
        auto slow = [&] {
            entered.open();
            release.pass();
            finished = true;
            return 1;
        };
        auto queued = [&] { queuedRan = true; };
        QCoro::Task<int> running = worker->run(std::move(slow));
        QCoro::Task<> waiting = worker->run(std::move(queued));
        auto delayed = std::make_shared<int>();
        const std::weak_ptr<int> delayedHeld = delayed;
        worker->postAt(Worker::Clock::now() + 10ms,
                       [&, delayed = std::move(delayed)] { delayedRan = true; });
        entered.pass();
        // The job under way is still running when the destruction begins.
        std::thread opener([&, stopping = worker.get()] {
            awaitStop(*stopping);
            release.open();
        });
        worker.reset();
        opener.join();
        QVERIFY(finished);
        QCOMPARE(syncWait(std::move(running)), 1);
        QVERIFY_THROWS_EXCEPTION(PlatformError, syncWait(std::move(waiting)));
        QVERIFY(!queuedRan);
        // Released unrun, so it can never run.
        QVERIFY(delayedHeld.expired());
        QVERIFY(!delayedRan);
    }

    // What a job holds is released on the worker before its caller resumes.
    void releasesJobOnWorker()
    {
        Worker worker(QStringLiteral("test-worker"));
        struct Probe
        {
            QThread** releasedOn;
            ~Probe() { *releasedOn = QThread::currentThread(); }
        };
        QThread* releasedOn = nullptr;
        auto held = std::make_shared<Probe>(&releasedOn);
        auto job = [held = std::move(held)] {};
        syncWait(worker.run(std::move(job)));
        QVERIFY(releasedOn != nullptr);
        QVERIFY(releasedOn != thread());
    }

    // A posted job is released on the worker, or, dropped by the stop, before
    // stop() returns; never on the thread that posted it, even when the worker
    // is done with it before post() returns. The poster runs at idle priority
    // on the worker's CPU, so that waking the worker lets it run at once.
    void releasesPostedJobsOnWorker_data()
    {
        QTest::addColumn<QString>("how");
        for (const char* how : {"post", "postAt", "dropped at stop"})
            QTest::newRow(how) << QString::fromLatin1(how);
    }
    void releasesPostedJobsOnWorker()
    {
        QFETCH(QString, how);
        const bool dropped = how == QLatin1String("dropped at stop");
        const PinnedToOneCpu pinned;
        if (!pinned.ok())
            QSKIP("cannot pin threads to one CPU here");
        constexpr std::size_t jobs = 300;
        Worker worker(QStringLiteral("test-worker"));
        std::thread::id workerThread;
        syncWait(worker.run([&] { workerThread = std::this_thread::get_id(); }));

        struct Probe
        {
            explicit Probe(std::function<void()> released) : released(std::move(released)) {}
            ~Probe() { released(); }
            std::function<void()> released;
        };
        std::mutex mutex;
        std::vector<std::thread::id> releasedOn;
        auto probe = [&] {
            return std::make_shared<Probe>([&] {
                std::lock_guard lock(mutex);
                releasedOn.push_back(std::this_thread::get_id());
            });
        };
        Gate held;
        Gate release;
        if (dropped) {
            worker.post([&] {
                held.open();
                release.pass();
            });
        }
        std::thread::id posterThread;
        std::thread poster([&] {
            posterThread = std::this_thread::get_id();
            sched_param idle{};
            pthread_setschedparam(pthread_self(), SCHED_IDLE, &idle);
            for (std::size_t i = 0; i < jobs; ++i) {
                auto job = [held = probe()] {};
                if (how == QLatin1String("postAt"))
                    worker.postAt(Worker::Clock::now(), std::move(job));
                else
                    worker.post(std::move(job));
            }
        });
        poster.join();
        if (dropped) {
            held.pass();
            std::thread opener([&] {
                awaitStop(worker);
                release.open();
            });
            worker.stop();
            opener.join();
        } else {
            syncWait(worker.run([] {}));
        }
        std::lock_guard lock(mutex);
        QCOMPARE(releasedOn.size(), jobs);
        for (const std::thread::id thread : releasedOn) {
            QVERIFY(thread != posterThread);
            QVERIFY(thread == workerThread || thread == std::this_thread::get_id());
        }
    }
};

QTEST_GUILESS_MAIN(WorkerTest)
#include "WorkerTest.moc"
