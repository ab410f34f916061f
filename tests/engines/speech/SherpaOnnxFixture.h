#pragma once

#include "engines/speech/SherpaOnnxLibrary.h"

#include <QDir>
#include <QFile>
#include <QString>

#include <cmath>
#include <cstdint>
#include <vector>

// The real sherpa-onnx library of the build tree and the test-made packs
// (tests/support/make-sherpa-test-models, run by CTest before these tests).
namespace SherpaOnnxFixture {

inline std::shared_ptr<const SherpaOnnxLibrary> library()
{
    return SherpaOnnxLibrary::load({QStringLiteral(TOLKARA_BUILD_SHERPA_LIBRARY)});
}

inline QString models()
{
    return qEnvironmentVariable("TOLKARA_SHERPA_TEST_MODELS");
}

// The streaming transducer: a tone reads "HELLO WORLD" on a fresh stream.
inline QString transducer()
{
    return models() + QStringLiteral("/transducer");
}

// A copy of a test-made pack to damage.
inline QString copyPack(const QString& from, const QString& to)
{
    QDir().mkpath(to);
    for (const QString& name : QDir(from).entryList(QDir::Files))
        QFile::copy(from + '/' + name, to + '/' + name);
    return to;
}

// 16 kHz audio from a script such as "T0.5 S1.5": a 440 Hz tone or silence,
// for that many seconds.
inline std::vector<std::int16_t> tone(double seconds)
{
    std::vector<std::int16_t> samples(std::size_t(seconds * 16000));
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = std::int16_t(16000 * std::sin(2 * M_PI * 440 * double(i) / 16000));
    return samples;
}

inline std::vector<std::int16_t> silence(double seconds)
{
    return std::vector<std::int16_t>(std::size_t(seconds * 16000), 0);
}

} // namespace SherpaOnnxFixture
