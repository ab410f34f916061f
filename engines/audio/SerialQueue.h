#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <utility>

// One thread that runs jobs one at a time, each at or after its due time;
// jobs due at the same time run in the order they were posted.
class SerialQueue
{
public:
    using Clock = std::chrono::steady_clock;
    using Job = std::function<void()>;

    // name: the thread's name as tools show it (at most 15 bytes).
    explicit SerialQueue(const char* name);
    // Drops the jobs not yet run and waits for the one running.
    ~SerialQueue();
    SerialQueue(const SerialQueue&) = delete;
    SerialQueue& operator=(const SerialQueue&) = delete;

    void post(Job job) { postAt(Clock::now(), std::move(job)); }
    void postAt(Clock::time_point due, Job job);

private:
    void run();

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::multimap<Clock::time_point, Job> m_jobs;
    bool m_quit = false;
    std::thread m_thread;
};
