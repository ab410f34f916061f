#include "core/AudioFormat.h"

QString AudioFormat::toString() const
{
    return QStringLiteral("%1 Hz, %2 ch, %3, %4")
        .arg(sampleRate)
        .arg(channelCount)
        .arg(sampleType == SampleType::Float32 ? QStringLiteral("float32")
                                               : QStringLiteral("int16"),
             interleaved ? QStringLiteral("interleaved") : QStringLiteral("planar"));
}
