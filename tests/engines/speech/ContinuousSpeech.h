#pragma once

#include <QFile>
#include <QProcess>
#include <QString>

#include <cstring>
#include <vector>

// Speech without a pause of at least seconds, 16 kHz mono int16, made by
// tests/support/make-continuous-speech in folder; empty when it cannot be made.
inline std::vector<std::int16_t> continuousSpeech(const QString& folder, int seconds)
{
    const QString path = folder + QStringLiteral("/continuous.raw");
    const int status = QProcess::execute(
        qEnvironmentVariable("TOLKARA_SOURCE_DIR") +
            QStringLiteral("/tests/support/make-continuous-speech"),
        {path, QString::number(seconds), QStringLiteral("16000"), QStringLiteral("1")});
    QFile file(path);
    if (status != 0 || !file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray data = file.readAll();
    std::vector<std::int16_t> samples(std::size_t(data.size()) / 2);
    std::memcpy(samples.data(), data.constData(), samples.size() * 2);
    return samples;
}
