#include "audio/PCMConverter.h"

#include "log/Log.h"

#include <soxr.h>

#include <algorithm>
#include <cmath>

namespace {

bool isUsable(const AudioFormat& format)
{
    return std::isfinite(format.sampleRate) && format.sampleRate > 0 && format.channelCount > 0;
}

// Sample of one channel of one frame, as float in [-1, 1].
float sampleAt(const PcmBuffer& buffer, int frame, int channel)
{
    const AudioFormat& format = buffer.format();
    const std::size_t index =
        format.interleaved
            ? std::size_t(frame) * std::size_t(format.channelCount) + std::size_t(channel)
            : std::size_t(channel) * std::size_t(buffer.frameCount()) + std::size_t(frame);
    if (format.sampleType == SampleType::Float32)
        return buffer.floatSamples()[index];
    return float(buffer.int16Samples()[index]) / 32768.0f;
}

} // namespace

std::unique_ptr<PCMConverter> PCMConverter::make(const AudioFormat& from, const AudioFormat& to)
{
    if (!isUsable(from) || !isUsable(to))
        return nullptr;
    // Channels are kept, mixed down to mono or spread from mono; any other
    // mapping would need a channel layout the formats do not carry.
    if (from.channelCount != to.channelCount && from.channelCount != 1 && to.channelCount != 1)
        return nullptr;
    soxr_t resampler = nullptr;
    if (from.sampleRate != to.sampleRate) {
        const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_I, SOXR_FLOAT32_I);
        const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_MQ, 0);
        soxr_error_t error = nullptr;
        resampler = soxr_create(from.sampleRate, to.sampleRate, unsigned(to.channelCount), &error,
                                &io, &quality, nullptr);
        if (error) {
            soxr_delete(resampler);
            return nullptr;
        }
    }
    return std::unique_ptr<PCMConverter>(new PCMConverter(from, to, resampler));
}

PCMConverter::PCMConverter(const AudioFormat& from, const AudioFormat& to, soxr* resampler)
    : m_inputFormat(from), m_outputFormat(to), m_resampler(resampler)
{}

PCMConverter::~PCMConverter()
{
    soxr_delete(m_resampler);
}

std::optional<PcmBuffer> PCMConverter::convert(const PcmBuffer& buffer)
{
    if (buffer.format() != m_inputFormat || buffer.isEmpty())
        return std::nullopt;
    const int frames = buffer.frameCount();
    const int inChannels = m_inputFormat.channelCount;
    const int outChannels = m_outputFormat.channelCount;

    m_mixed.resize(std::size_t(frames) * std::size_t(outChannels));
    for (int frame = 0; frame < frames; ++frame) {
        float* out = m_mixed.data() + std::size_t(frame) * std::size_t(outChannels);
        if (outChannels == 1 && inChannels > 1) {
            float sum = 0;
            for (int channel = 0; channel < inChannels; ++channel)
                sum += sampleAt(buffer, frame, channel);
            out[0] = sum / float(inChannels);
        } else {
            for (int channel = 0; channel < outChannels; ++channel)
                out[channel] = sampleAt(buffer, frame, inChannels == 1 ? 0 : channel);
        }
    }

    const float* result = m_mixed.data();
    std::size_t produced = std::size_t(frames);
    if (m_resampler) {
        const double ratio = m_outputFormat.sampleRate / m_inputFormat.sampleRate;
        const std::size_t capacity = std::size_t(double(frames) * ratio) + 1024;
        std::size_t consumed = 0;
        produced = 0;
        // One pass nearly always takes everything; a burst larger than the
        // slack gets more room rather than being left behind.
        for (;;) {
            m_resampled.resize((produced + capacity) * std::size_t(outChannels));
            std::size_t taken = 0;
            std::size_t written = 0;
            if (const soxr_error_t error = soxr_process(
                    m_resampler, m_mixed.data() + consumed * std::size_t(outChannels),
                    std::size_t(frames) - consumed, &taken,
                    m_resampled.data() + produced * std::size_t(outChannels), capacity, &written)) {
                Log::error(Log::audio(), "PCM 转换失败: %s", QString::fromUtf8(error));
                return std::nullopt;
            }
            consumed += taken;
            produced += written;
            if (consumed >= std::size_t(frames) && written < capacity)
                break;
        }
        result = m_resampled.data();
    }
    if (produced == 0)
        return std::nullopt;

    PcmBuffer output(m_outputFormat, int(produced));
    for (std::size_t frame = 0; frame < produced; ++frame) {
        for (int channel = 0; channel < outChannels; ++channel) {
            const float value = result[frame * std::size_t(outChannels) + std::size_t(channel)];
            const std::size_t index = m_outputFormat.interleaved
                                          ? frame * std::size_t(outChannels) + std::size_t(channel)
                                          : std::size_t(channel) * produced + frame;
            if (m_outputFormat.sampleType == SampleType::Float32)
                output.floatSamples()[index] = value;
            else
                output.int16Samples()[index] =
                    std::int16_t(std::clamp(std::lrint(double(value) * 32768.0), -32768L, 32767L));
        }
    }
    return output;
}
