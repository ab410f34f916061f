#include "tests/engines/audio/AudioTestKit.h"

#include "core/TolkaraError.h"

#include <QHash>
#include <QProcess>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unistd.h>

namespace AudioTestKit {

namespace {

QByteArray run(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(30000) || process.exitCode() != 0)
        qFatal("%s %s failed: %s", qPrintable(program), qPrintable(arguments.join(' ')),
               process.readAllStandardError().constData());
    return process.readAllStandardOutput();
}

QString workFolder()
{
    return qEnvironmentVariable("TOLKARA_TEST_WORK");
}

} // namespace

void pulseDaemon(const QString& command)
{
    run(qEnvironmentVariable("TOLKARA_SOURCE_DIR") + QStringLiteral("/tests/support/pulse-daemon"),
        {command});
}

void restartPulseDaemon()
{
    // A frozen daemon must wake to be stopped; a killed one has nothing to wake.
    QProcess resume;
    resume.setStandardErrorFile(QProcess::nullDevice());
    resume.start(qEnvironmentVariable("TOLKARA_SOURCE_DIR") +
                     QStringLiteral("/tests/support/pulse-daemon"),
                 {QStringLiteral("resume")});
    resume.waitForFinished();
    pulseDaemon(QStringLiteral("stop"));
    pulseDaemon(QStringLiteral("start"));
}

QString pactl(const QStringList& arguments)
{
    return QString::fromUtf8(run(QStringLiteral("pactl"), arguments));
}

QStringList recordedSources()
{
    const auto rows = [](const QString& what) {
        return pactl({QStringLiteral("list"), QStringLiteral("short"), what})
            .split(u'\n', Qt::SkipEmptyParts);
    };
    QHash<QString, QString> names;
    for (const QString& source : rows(QStringLiteral("sources")))
        names.insert(source.section(u'\t', 0, 0), source.section(u'\t', 1, 1));
    QStringList recorded;
    for (const QString& output : rows(QStringLiteral("source-outputs")))
        recorded << names.value(output.section(u'\t', 1, 1));
    return recorded;
}

QString speak(const QString& text, const QString& name)
{
    const QString path = workFolder() + QLatin1Char('/') + name + QStringLiteral(".wav");
    run(QStringLiteral("espeak-ng"), {QStringLiteral("-w"), path, text});
    return path;
}

std::vector<float> wavSamples(const QString& path, int rate)
{
    const QByteArray raw = run(QStringLiteral("sox"),
                               {path, QStringLiteral("-D"), QStringLiteral("-r"),
                                QString::number(rate), QStringLiteral("-c"), QStringLiteral("1"),
                                QStringLiteral("-t"), QStringLiteral("f32"), QStringLiteral("-")});
    std::vector<float> samples(std::size_t(raw.size()) / sizeof(float));
    std::memcpy(samples.data(), raw.constData(), samples.size() * sizeof(float));
    return samples;
}

void play(const QString& path, const QString& sink)
{
    QStringList arguments;
    if (!sink.isEmpty())
        arguments << QStringLiteral("--device=") + sink;
    run(QStringLiteral("paplay"), arguments << path);
}

Reference reference(const QString& wavPath, int rate)
{
    constexpr int phases = 8;
    const QString filtered = wavPath + QStringLiteral(".ref.wav");
    run(QStringLiteral("sox"), {wavPath, QStringLiteral("-D"), QStringLiteral("-r"),
                                QString::number(rate), QStringLiteral("-c"), QStringLiteral("1"),
                                QStringLiteral("-e"), QStringLiteral("floating-point"), filtered});
    const std::vector<float> fine = wavSamples(filtered, rate * phases);
    Reference result;
    for (int phase = 0; phase < phases; ++phase) {
        std::vector<float> shifted;
        for (std::size_t i = std::size_t(phase); i < fine.size(); i += phases)
            shifted.push_back(fine[i]);
        result.shifts.push_back(std::move(shifted));
    }
    for (auto& shifted : result.shifts)
        shifted.resize(result.shifts.back().size());
    return result;
}

namespace {

float peakOf(const std::vector<float>& signal)
{
    float peak = 0;
    for (float sample : signal)
        peak = std::max(peak, std::abs(sample));
    return peak;
}

// The first sample louder than a fifth of peak, or the end.
std::size_t onset(const std::vector<float>& signal, float peak, std::size_t from = 0)
{
    for (std::size_t i = from; i < signal.size(); ++i)
        if (std::abs(signal[i]) > 0.2f * peak)
            return i;
    return signal.size();
}

} // namespace

double alignedCorrelation(const std::vector<float>& recording, const Reference& reference)
{
    if (recording.empty() || reference.size() == 0)
        return 0;
    // Coarse lag from the first loud sample of each, then the best lag near it.
    auto onsetOf = [](const std::vector<float>& signal) {
        const std::size_t at = onset(signal, peakOf(signal));
        return std::ptrdiff_t(at == signal.size() ? 0 : at);
    };
    const std::ptrdiff_t coarse = onsetOf(recording) - onsetOf(reference.shifts.front());
    double best = 0;
    for (const std::vector<float>& shifted : reference.shifts) {
        for (std::ptrdiff_t lag = coarse - 300; lag <= coarse + 300; ++lag) {
            double cross = 0, recordingEnergy = 0, referenceEnergy = 0;
            for (std::size_t i = 0; i < shifted.size(); ++i) {
                const std::ptrdiff_t j = std::ptrdiff_t(i) + lag;
                const double x = j >= 0 && j < std::ptrdiff_t(recording.size())
                                     ? recording[std::size_t(j)]
                                     : 0.0;
                cross += x * shifted[i];
                recordingEnergy += x * x;
                referenceEnergy += double(shifted[i]) * shifted[i];
            }
            if (recordingEnergy > 0 && referenceEnergy > 0)
                best = std::max(best, cross / std::sqrt(recordingEnergy * referenceEnergy));
        }
    }
    return best;
}

bool holdsWhole(const std::vector<float>& recording, const Reference& reference, std::size_t from)
{
    // Against the reference's own loudness: a recording cut short has a lower peak.
    const float peak = peakOf(reference.shifts.front());
    const std::size_t start = onset(recording, peak, from);
    const std::size_t lead = onset(reference.shifts.front(), peak);
    return start < recording.size() && recording.size() - start >= reference.size() - lead;
}

AudioSource::BufferHandler Recorder::bufferHandler()
{
    return [this](const PcmBuffer& buffer) {
        std::lock_guard lock(m_mutex);
        ++m_buffers;
        m_lastBufferAt = Clock::now();
        if (m_formats.empty() || m_formats.back() != buffer.format())
            m_formats.push_back(buffer.format());
        // Mono is all these tests ask for; the first channel is enough otherwise.
        const int channels = buffer.format().channelCount;
        for (int frame = 0; frame < buffer.frameCount(); ++frame) {
            const std::size_t index = std::size_t(frame) * std::size_t(channels);
            m_samples.push_back(buffer.format().sampleType == SampleType::Float32
                                    ? buffer.floatSamples()[index]
                                    : float(buffer.int16Samples()[index]) / 32768.0f);
        }
    };
}

AudioSource::FailureHandler Recorder::failureHandler()
{
    return [this](std::exception_ptr error) {
        std::lock_guard lock(m_mutex);
        m_failures << errorDescription(error);
    };
}

AudioSource::StatusHandler Recorder::statusHandler()
{
    return [this](AudioSource::Status status) {
        std::lock_guard lock(m_mutex);
        m_statuses << (status == AudioSource::Status::WaitingForSoundServer
                           ? QStringLiteral("waiting")
                           : QStringLiteral("capturing"));
    };
}

std::vector<float> Recorder::samples() const
{
    std::lock_guard lock(m_mutex);
    return m_samples;
}

std::size_t Recorder::sampleCount() const
{
    std::lock_guard lock(m_mutex);
    return m_samples.size();
}

int Recorder::bufferCount() const
{
    std::lock_guard lock(m_mutex);
    return m_buffers;
}

QStringList Recorder::failures() const
{
    std::lock_guard lock(m_mutex);
    return m_failures;
}

QStringList Recorder::statuses() const
{
    std::lock_guard lock(m_mutex);
    return m_statuses;
}

std::vector<AudioFormat> Recorder::formats() const
{
    std::lock_guard lock(m_mutex);
    return m_formats;
}

Clock::time_point Recorder::lastBufferAt() const
{
    std::lock_guard lock(m_mutex);
    return m_lastBufferAt;
}

void Recorder::clear()
{
    std::lock_guard lock(m_mutex);
    m_samples.clear();
    m_formats.clear();
    m_buffers = 0;
    m_failures.clear();
    m_statuses.clear();
}

LogCapture::LogCapture()
{
    std::fflush(stderr);
    m_savedStderr = dup(STDERR_FILENO);
    if (pipe(m_pipe) != 0)
        qFatal("pipe failed");
    dup2(m_pipe[1], STDERR_FILENO);
    m_reader = std::thread([this] { read(); });
}

LogCapture::~LogCapture()
{
    std::fflush(stderr);
    dup2(m_savedStderr, STDERR_FILENO);
    close(m_pipe[1]);
    m_reader.join();
    close(m_pipe[0]);
    close(m_savedStderr);
}

void LogCapture::read()
{
    QByteArray pending;
    char chunk[4096];
    for (;;) {
        const ssize_t count = ::read(m_pipe[0], chunk, sizeof chunk);
        if (count <= 0)
            return;
        const auto at = Clock::now();
        [[maybe_unused]] const ssize_t echoed = ::write(m_savedStderr, chunk, size_t(count));
        pending.append(chunk, count);
        qsizetype end;
        while ((end = pending.indexOf('\n')) >= 0) {
            std::lock_guard lock(m_mutex);
            m_lines.push_back({at, QString::fromUtf8(pending.left(end))});
            pending.remove(0, end + 1);
        }
    }
}

std::vector<LogCapture::Line> LogCapture::lines(const QString& containing) const
{
    std::lock_guard lock(m_mutex);
    std::vector<Line> found;
    std::copy_if(m_lines.begin(), m_lines.end(), std::back_inserter(found),
                 [&](const Line& line) { return line.text.contains(containing); });
    return found;
}

void LogCapture::clear()
{
    std::lock_guard lock(m_mutex);
    m_lines.clear();
}

} // namespace AudioTestKit
