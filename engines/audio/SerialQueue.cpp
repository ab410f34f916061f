#include "engines/audio/SerialQueue.h"

#include <pthread.h>

SerialQueue::SerialQueue(const char* name) : m_thread([this] { run(); })
{
    pthread_setname_np(m_thread.native_handle(), name);
}

SerialQueue::~SerialQueue()
{
    std::multimap<Clock::time_point, Job> dropped;
    {
        std::lock_guard lock(m_mutex);
        m_quit = true;
        dropped.swap(m_jobs);
    }
    m_changed.notify_all();
    m_thread.join();
}

void SerialQueue::postAt(Clock::time_point due, Job job)
{
    {
        std::lock_guard lock(m_mutex);
        if (m_quit)
            return;
        m_jobs.emplace(due, std::move(job));
    }
    m_changed.notify_all();
}

void SerialQueue::run()
{
    std::unique_lock lock(m_mutex);
    while (!m_quit) {
        if (m_jobs.empty()) {
            m_changed.wait(lock);
            continue;
        }
        const auto next = m_jobs.begin();
        if (next->first > Clock::now()) {
            m_changed.wait_until(lock, next->first);
            continue;
        }
        Job job = std::move(next->second);
        m_jobs.erase(next);
        lock.unlock();
        job();
        job = nullptr; // whatever the job held is released on this thread
        lock.lock();
    }
}
