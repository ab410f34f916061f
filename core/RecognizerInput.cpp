#include "core/RecognizerInput.h"

void RecognizerInput::attach(std::shared_ptr<InputStream> stream)
{
    std::lock_guard lock(m_lock);
    m_stream = std::move(stream);
}

void RecognizerInput::push(PcmBuffer buffer)
{
    std::shared_ptr<InputStream> continuation;
    {
        std::lock_guard lock(m_lock);
        continuation = m_stream;
    }
    if (continuation)
        continuation->push(std::move(buffer));
}

void RecognizerInput::finish()
{
    std::shared_ptr<InputStream> continuation;
    {
        std::lock_guard lock(m_lock);
        continuation = std::move(m_stream);
        m_stream.reset();
    }
    if (continuation)
        continuation->finish();
}
