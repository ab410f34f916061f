#include "audio/AudioInputSink.h"

void AudioInputSink::attach(std::shared_ptr<InputStream> stream)
{
    std::lock_guard lock(m_lock);
    m_continuation = std::move(stream);
}

void AudioInputSink::yield(PcmBuffer buffer)
{
    std::shared_ptr<InputStream> continuation;
    {
        std::lock_guard lock(m_lock);
        continuation = m_continuation;
    }
    if (continuation)
        continuation->push(std::move(buffer));
}

void AudioInputSink::finish()
{
    std::shared_ptr<InputStream> continuation;
    {
        std::lock_guard lock(m_lock);
        continuation = std::move(m_continuation);
        m_continuation.reset();
    }
    if (continuation)
        continuation->finish();
}
