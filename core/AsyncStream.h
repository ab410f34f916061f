#pragma once

#include "core/ResumeAnchor.h"

#include <QCoroTask>
#include <QtGlobal>

#include <coroutine>

#include <atomic>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

// What a full bounded stream does with one value more: admit() puts it into
// items, which hold the capacity or more, and returns how many values that
// cost. This one keeps the newest values.
struct DropOldest
{
    template <typename T> static std::size_t admit(std::deque<T>& items, T value)
    {
        items.pop_front();
        items.push_back(std::move(value));
        return 1;
    }
};

// A single-consumer stream of values. Producers push from any thread; the
// consumer awaits next() on the thread that made the stream. When a bounded
// stream is full, Overflow decides what gives way. Hold it in a shared_ptr: a
// consumer coroutine keeps its own reference while it waits.
template <typename T, typename Overflow = DropOldest> class AsyncStream
{
public:
    // capacity 0: unbounded.
    explicit AsyncStream(std::size_t capacity = 0) : m_capacity(capacity) {}

    AsyncStream(const AsyncStream&) = delete;
    AsyncStream& operator=(const AsyncStream&) = delete;

    // Returns false when the stream has already ended and the value was dropped.
    bool push(T value)
    {
        {
            std::lock_guard lock(m_mutex);
            if (m_finished)
                return false;
            if (m_capacity > 0 && m_items.size() >= m_capacity)
                m_dropped += Overflow::admit(m_items, std::move(value));
            else
                m_items.push_back(std::move(value));
        }
        notify();
        return true;
    }

    // Ends the stream; values already pushed are still delivered.
    void finish()
    {
        {
            std::lock_guard lock(m_mutex);
            if (m_finished)
                return;
            m_finished = true;
        }
        notify();
    }

    // The next value, or nothing once the stream has ended and is drained.
    // One consumer at a time: a second one would take the first one's wake-up.
    QCoro::Task<std::optional<T>> next()
    {
        const Reading reading(*this);
        for (;;) {
            if (auto value = tryNext())
                co_return value;
            if (isFinished() && isEmpty())
                co_return std::nullopt;
            co_await WaitForChange{this};
        }
    }

    std::optional<T> tryNext()
    {
        std::lock_guard lock(m_mutex);
        if (m_items.empty())
            return std::nullopt;
        T value = std::move(m_items.front());
        m_items.pop_front();
        return value;
    }

    bool isFinished() const
    {
        std::lock_guard lock(m_mutex);
        return m_finished;
    }

    bool isEmpty() const
    {
        std::lock_guard lock(m_mutex);
        return m_items.empty();
    }

    // The values that gave way to others so far. Read without the lock, so
    // that the consumer never holds up a producer to follow it.
    std::size_t droppedCount() const { return m_dropped; }

private:
    // Marks the consumer's stay in next().
    struct Reading
    {
        explicit Reading(AsyncStream& stream) : stream(stream)
        {
            [[maybe_unused]] const bool alone = !stream.m_reading.exchange(true);
            Q_ASSERT_X(alone, "AsyncStream::next",
                       "a second consumer awaits the stream while one is waiting");
        }
        ~Reading() { stream.m_reading = false; }
        AsyncStream& stream;
    };

    // Suspends the consumer until a push or finish; resumed through the
    // consumer thread's event loop, exactly once per suspension.
    struct WaitForChange
    {
        AsyncStream* stream;
        bool await_ready() const noexcept { return false; }
        bool await_suspend(std::coroutine_handle<> consumer)
        {
            std::lock_guard lock(stream->m_mutex);
            if (!stream->m_items.empty() || stream->m_finished)
                return false;
            stream->m_consumer = consumer;
            return true;
        }
        void await_resume() const noexcept {}
    };

    void notify()
    {
        std::coroutine_handle<> consumer;
        {
            std::lock_guard lock(m_mutex);
            consumer = std::exchange(m_consumer, nullptr);
        }
        if (consumer)
            QMetaObject::invokeMethod(
                m_anchor.get(), [consumer] { consumer.resume(); }, Qt::QueuedConnection);
    }

    const std::size_t m_capacity;
    mutable std::mutex m_mutex;
    std::deque<T> m_items;
    bool m_finished = false;
    std::atomic<std::size_t> m_dropped = 0; // written with m_mutex held
    std::atomic<bool> m_reading = false;
    std::coroutine_handle<> m_consumer;
    std::unique_ptr<ResumeAnchor> m_anchor = std::make_unique<ResumeAnchor>();
};
