#include "bench/session/WavFile.h"

#include <QByteArray>
#include <QFile>
#include <QtEndian>

#include <cstdio>

std::optional<WavFile> WavFile::read(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", qPrintable(path));
        return std::nullopt;
    }
    const QByteArray bytes = file.readAll();
    if (bytes.size() < 12 || !bytes.startsWith("RIFF") || bytes.mid(8, 4) != "WAVE") {
        std::fprintf(stderr, "%s is not a WAV file\n", qPrintable(path));
        return std::nullopt;
    }
    std::optional<WavFile> wav;
    qsizetype at = 12;
    while (at + 8 <= bytes.size()) {
        const QByteArray id = bytes.mid(at, 4);
        const qsizetype size = qFromLittleEndian<quint32>(bytes.constData() + at + 4);
        const char* body = bytes.constData() + at + 8;
        if (at + 8 + size > bytes.size())
            break;
        if (id == "fmt " && size >= 16 && qFromLittleEndian<quint16>(body) == 1 &&
            qFromLittleEndian<quint16>(body + 14) == 16) {
            wav = WavFile{int(qFromLittleEndian<quint32>(body + 4)),
                          qFromLittleEndian<quint16>(body + 2),
                          {}};
        } else if (id == "data" && wav && wav->channelCount > 0) {
            wav->samples.resize(std::size_t(size / 2));
            for (std::size_t i = 0; i < wav->samples.size(); ++i)
                wav->samples[i] = qFromLittleEndian<qint16>(body + 2 * i);
            return wav;
        }
        at += 8 + size + (size & 1);
    }
    std::fprintf(stderr, "%s is not 16-bit PCM\n", qPrintable(path));
    return std::nullopt;
}
