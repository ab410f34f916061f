#pragma once

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

// The samples of a 16-bit PCM WAV file, interleaved.
struct WavFile
{
    int sampleRate = 0;
    int channelCount = 0;
    std::vector<std::int16_t> samples;

    // None, with a message on stderr, when the file cannot be read or is not
    // 16-bit PCM.
    static std::optional<WavFile> read(const QString& path);
};
