#pragma once

#include <QString>

enum class SampleType
{
    Float32,
    Int16
};

// The shape of PCM audio as it crosses from a source to a recognizer.
struct AudioFormat
{
    double sampleRate = 48000.0;
    int channelCount = 1;
    SampleType sampleType = SampleType::Float32;
    bool interleaved = true;

    int bytesPerSample() const { return sampleType == SampleType::Float32 ? 4 : 2; }
    int bytesPerFrame() const { return bytesPerSample() * channelCount; }
    // For logs: «16000 Hz, 1 ch, int16, interleaved».
    QString toString() const;

    bool operator==(const AudioFormat&) const = default;
};
