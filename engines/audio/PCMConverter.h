#pragma once

#include "core/AudioFormat.h"
#include "core/PcmBuffer.h"

#include <memory>
#include <optional>
#include <vector>

struct soxr;

// Converts PCM from one format to another: sample type, layout, channel count
// (mixed down to mono or spread from mono) and sample rate (libsoxr, medium
// quality). Resampling runs as one continuous signal across calls: frames held
// back in one call come out in a later one; the stream is never flushed.
class PCMConverter
{
public:
    // None when no converter between the two formats can be made.
    static std::unique_ptr<PCMConverter> make(const AudioFormat& from, const AudioFormat& to);
    ~PCMConverter();
    PCMConverter(const PCMConverter&) = delete;
    PCMConverter& operator=(const PCMConverter&) = delete;

    const AudioFormat& inputFormat() const { return m_inputFormat; }
    const AudioFormat& outputFormat() const { return m_outputFormat; }

    // buffer must be in inputFormat. None when nothing came out (held back by
    // the resampler) or the conversion failed (logged).
    std::optional<PcmBuffer> convert(const PcmBuffer& buffer);

private:
    PCMConverter(const AudioFormat& from, const AudioFormat& to, soxr* resampler);

    AudioFormat m_inputFormat;
    AudioFormat m_outputFormat;
    soxr* m_resampler;              // none when the rates are equal
    std::vector<float> m_mixed;     // input as interleaved float in the output's channels
    std::vector<float> m_resampled; // resampler output
};
