#pragma once

#include "core/AsyncStream.h"
#include "core/PcmBuffer.h"

#include <memory>
#include <mutex>

// The entry of a recognizer's input: the capture's audio thread pushes
// buffers in, the recognizer reads them from its stream. Never waits on the
// recognizer; buffers pushed while no stream is attached are dropped.
class RecognizerInput
{
public:
    using InputStream = AsyncStream<PcmBuffer>;

    // Installs the producer end of the recognizer's input stream (on every start).
    void attach(std::shared_ptr<InputStream> stream);
    // Any thread. A full bounded stream drops its oldest buffer.
    void push(PcmBuffer buffer);
    // Detaches and ends the stream; a second call does nothing.
    void finish();

private:
    std::mutex m_lock;
    std::shared_ptr<InputStream> m_stream;
};
