#pragma once

#include "core/PcmBuffer.h"

#include <QFile>
#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <cstring>
#include <vector>

// The LibriVox recordings of pocketsphinx-testdata: 16 kHz mono int16 WAV
// files and their reference transcriptions.
namespace LibriVox {

inline const QString folder = QStringLiteral("/usr/share/pocketsphinx/test/data/librivox");

inline QStringList ids()
{
    QFile file(folder + QStringLiteral("/fileids"));
    file.open(QIODevice::ReadOnly);
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// The samples after the 44-byte header of the test data's plain WAV files.
inline std::vector<std::int16_t> samples(const QString& id)
{
    QFile file(folder + QLatin1Char('/') + id + QStringLiteral(".wav"));
    file.open(QIODevice::ReadOnly);
    const QByteArray data = file.readAll().mid(44);
    std::vector<std::int16_t> out(size_t(data.size()) / 2);
    std::memcpy(out.data(), data.constData(), out.size() * 2);
    return out;
}

inline QStringList referenceWords()
{
    QFile file(folder + QStringLiteral("/transcription"));
    file.open(QIODevice::ReadOnly);
    QString text = QString::fromUtf8(file.readAll());
    text.remove(QRegularExpression(QStringLiteral("<s>|</s>|\\([^)]*\\)")));
    return text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
}

inline double wordErrorRate(const QStringList& reference, const QStringList& hypothesis)
{
    std::vector<int> previous(size_t(hypothesis.size()) + 1), current(previous.size());
    for (size_t j = 0; j < previous.size(); ++j)
        previous[j] = int(j);
    for (qsizetype i = 1; i <= reference.size(); ++i) {
        current[0] = int(i);
        for (qsizetype j = 1; j <= hypothesis.size(); ++j)
            current[size_t(j)] = std::min(
                {previous[size_t(j)] + 1, current[size_t(j - 1)] + 1,
                 previous[size_t(j - 1)] + (reference[i - 1] == hypothesis[j - 1] ? 0 : 1)});
        std::swap(previous, current);
    }
    return double(previous.back()) / double(std::max<qsizetype>(reference.size(), 1));
}

inline std::vector<PcmBuffer> chunks(const std::vector<std::int16_t>& samples, int frames = 1600)
{
    const AudioFormat format{16000.0, 1, SampleType::Int16, true};
    std::vector<PcmBuffer> out;
    for (size_t at = 0; at < samples.size(); at += size_t(frames)) {
        const int n = int(std::min(samples.size() - at, size_t(frames)));
        PcmBuffer buffer(format, n);
        std::copy_n(samples.begin() + qsizetype(at), n, buffer.int16Samples().begin());
        out.push_back(std::move(buffer));
    }
    return out;
}

} // namespace LibriVox
