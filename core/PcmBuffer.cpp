#include "core/PcmBuffer.h"

#include <cassert>

PcmBuffer::PcmBuffer(AudioFormat format, int frameCount)
    : m_format(format), m_frameCount(frameCount),
      m_bytes(size_t(frameCount) * size_t(format.bytesPerFrame()))
{}

std::span<float> PcmBuffer::floatSamples()
{
    assert(m_format.sampleType == SampleType::Float32);
    return {reinterpret_cast<float*>(m_bytes.data()), m_bytes.size() / sizeof(float)};
}

std::span<const float> PcmBuffer::floatSamples() const
{
    assert(m_format.sampleType == SampleType::Float32);
    return {reinterpret_cast<const float*>(m_bytes.data()), m_bytes.size() / sizeof(float)};
}

std::span<std::int16_t> PcmBuffer::int16Samples()
{
    assert(m_format.sampleType == SampleType::Int16);
    return {reinterpret_cast<std::int16_t*>(m_bytes.data()), m_bytes.size() / sizeof(std::int16_t)};
}

std::span<const std::int16_t> PcmBuffer::int16Samples() const
{
    assert(m_format.sampleType == SampleType::Int16);
    return {reinterpret_cast<const std::int16_t*>(m_bytes.data()),
            m_bytes.size() / sizeof(std::int16_t)};
}
