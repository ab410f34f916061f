#pragma once

#include "core/AsyncStream.h"
#include "core/PcmBuffer.h"

#include <cstddef>
#include <memory>
#include <mutex>
#include <vector>

// The entry of a recognizer's input: the capture's audio thread pushes
// buffers in, the recognizer reads them from its stream. Never waits on the
// recognizer; buffers pushed while no stream is attached are dropped.
// Capture fragments are gathered into blocks of at least blockSeconds, so that
// the recognizer wakes once a block rather than once a fragment.
class RecognizerInput
{
public:
    using InputStream = AsyncStream<PcmBuffer>;

    static inline constexpr double blockSeconds = 0.1;

    // Installs the producer end of the recognizer's input stream (on every start).
    void attach(std::shared_ptr<InputStream> stream);
    // Any thread. A full bounded stream drops its oldest block and counts it,
    // for its reader to tell.
    void push(PcmBuffer buffer);
    // Sends what is gathered, then detaches and ends the stream; a second call does nothing.
    void finish();

private:
    // With m_lock held.
    void sendGathered();

    std::mutex m_lock;
    std::shared_ptr<InputStream> m_stream;
    // The block being gathered: its format and bytes (capacity kept between blocks).
    AudioFormat m_format;
    std::vector<std::byte> m_gathered;
};
