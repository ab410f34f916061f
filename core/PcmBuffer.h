#pragma once

#include "core/AudioFormat.h"

#include <cstdint>
#include <span>
#include <vector>

// A block of PCM frames. Interleaved audio is stored frame after frame;
// planar audio is stored one channel after the other.
class PcmBuffer
{
public:
    PcmBuffer() = default;
    PcmBuffer(AudioFormat format, int frameCount);

    const AudioFormat& format() const { return m_format; }
    int frameCount() const { return m_frameCount; }
    bool isEmpty() const { return m_frameCount == 0; }

    std::span<std::byte> bytes() { return m_bytes; }
    std::span<const std::byte> bytes() const { return m_bytes; }

    // Typed views of the samples; the format's sample type must match.
    std::span<float> floatSamples();
    std::span<const float> floatSamples() const;
    std::span<std::int16_t> int16Samples();
    std::span<const std::int16_t> int16Samples() const;

private:
    AudioFormat m_format;
    int m_frameCount = 0;
    std::vector<std::byte> m_bytes;
};
