// CPU time of capturing and converting system audio, beside parec recording
// the same monitor for the same time; then, with two applications playing,
// capturing one of them against capturing the whole output. Run inside
// tests/support/with-services --pulse (see README.md).
#include "core/TolkaraError.h"
#include "engines/audio/PCMConverter.h"
#include "engines/audio/SystemAudioCapture.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QCoroTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTimer>

#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>

namespace {

double processSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// User and system time of another process so far, from /proc.
double childSeconds(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray text = stat.readAll();
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    return double(fields.value(11).toLongLong() + fields.value(12).toLongLong()) /
           double(sysconf(_SC_CLK_TCK));
}

// CPU seconds of each of this process's threads, by thread name.
void printThreads()
{
    const QString folder = QStringLiteral("/proc/self/task");
    for (const QString& task : QDir(folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(folder + QLatin1Char('/') + task + QStringLiteral("/comm"));
        comm.open(QIODevice::ReadOnly);
        QFile stat(folder + QLatin1Char('/') + task + QStringLiteral("/stat"));
        stat.open(QIODevice::ReadOnly);
        const QByteArray text = stat.readAll();
        const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
        std::printf("  thread %-16s %.2f s\n", comm.readAll().trimmed().constData(),
                    double(fields.value(11).toLongLong() + fields.value(12).toLongLong()) /
                        double(sysconf(_SC_CLK_TCK)));
    }
}

bool run(const QString& program, const QStringList& arguments)
{
    return QProcess::execute(program, arguments) == 0;
}

// The converter alone: one minute of 48 kHz float in 20 ms buffers to 16 kHz int16.
double converterSecondsPerMinute()
{
    const AudioFormat captured{48000, 1, SampleType::Float32, true};
    auto converter = PCMConverter::make(captured, {16000, 1, SampleType::Int16, true});
    PcmBuffer buffer(captured, 960);
    for (int i = 0; i < buffer.frameCount(); ++i)
        buffer.floatSamples()[std::size_t(i)] = float(std::sin(i * 0.05) * 0.5);
    long long frames = 0;
    const double before = processSeconds();
    for (int call = 0; call < 60 * 50; ++call)
        if (const auto converted = converter->convert(buffer))
            frames += converted->frameCount();
    const double spent = processSeconds() - before;
    return frames > 0 ? spent : -1;
}

// CPU seconds of this process while a capture of application (everything
// when empty) runs for seconds; frames counts what it delivered.
QCoro::Task<double> captureSeconds(const QString& application, int seconds,
                                   std::atomic<long long>& frames)
{
    SystemAudioCapture capture(application);
    const double before = processSeconds();
    co_await capture.start(
        AudioFormat{16000, 1, SampleType::Int16, true},
        [&frames](const PcmBuffer& buffer) { frames += buffer.frameCount(); },
        [](std::exception_ptr error) {
            std::fprintf(stderr, "capture failed: %s\n", qPrintable(errorDescription(error)));
        });
    QTimer timer;
    timer.start(std::chrono::seconds(seconds));
    co_await timer;
    const double spent = processSeconds() - before;
    co_await capture.stop();
    co_return spent;
}

// Two applications play at once: one application's capture against the whole output's.
QCoro::Task<int> benchOneApplication(const QString& speech, const QString& music, int seconds)
{
    QProcess call;
    call.start(QStringLiteral("paplay"),
               {QStringLiteral("--property=application.name=Call"), speech});
    QProcess player;
    player.start(QStringLiteral("paplay"),
                 {QStringLiteral("--property=application.name=Music"), music});
    std::atomic<long long> wholeFrames{0};
    std::atomic<long long> callFrames{0};
    double whole = 0;
    double one = 0;
    try {
        whole = co_await captureSeconds({}, seconds, wholeFrames);
        one = co_await captureSeconds(QStringLiteral("Call"), seconds, callFrames);
    } catch (...) {
        std::fprintf(stderr, "start failed: %s\n",
                     qPrintable(errorDescription(std::current_exception())));
        co_return 1;
    }
    call.kill();
    player.kill();
    call.waitForFinished();
    player.waitForFinished();
    std::printf("two applications playing, %d s each:\n", seconds);
    std::printf("  whole output, CPU per minute   %.3f s (%.1f s of audio)\n",
                whole * 60.0 / double(seconds), double(wholeFrames) / 16000.0);
    std::printf("  one application, CPU per minute %.3f s (%.1f s of audio)\n",
                one * 60.0 / double(seconds), double(callFrames) / 16000.0);
    std::printf("  ratio one application / whole  %.2f\n", whole > 0 ? one / whole : 0.0);
    co_return 0;
}

QCoro::Task<int> bench(int seconds)
{
    const QString work = qEnvironmentVariable("TOLKARA_TEST_WORK", QStringLiteral("/tmp"));
    const QString speech = work + QStringLiteral("/speech.wav");
    const QString long_ = work + QStringLiteral("/long.wav");
    if (!run(QStringLiteral("espeak-ng"),
             {QStringLiteral("-w"), speech,
              QStringLiteral("Tell me about a time you disagreed with your manager, and what "
                             "you did about it. How did the project turn out in the end?")}) ||
        !run(QStringLiteral("sox"),
             {speech, long_, QStringLiteral("repeat"), QString::number(seconds / 5 + 2)}))
        co_return 2;

    QProcess player;
    player.start(QStringLiteral("paplay"), {long_});
    QProcess parec;
    parec.setStandardOutputFile(QProcess::nullDevice());
    parec.start(QStringLiteral("parec"),
                {QStringLiteral("--device=@DEFAULT_MONITOR@"), QStringLiteral("--rate=48000"),
                 QStringLiteral("--channels=1"), QStringLiteral("--format=float32le"),
                 QStringLiteral("--latency-msec=20")});

    std::atomic<long long> frames{0};
    SystemAudioCapture capture;
    const double before = processSeconds();
    const double parecBefore = childSeconds(parec.processId());
    try {
        co_await capture.start(
            AudioFormat{16000, 1, SampleType::Int16, true},
            [&frames](const PcmBuffer& buffer) { frames += buffer.frameCount(); },
            [](std::exception_ptr error) {
                std::fprintf(stderr, "capture failed: %s\n", qPrintable(errorDescription(error)));
            });
    } catch (...) {
        std::fprintf(stderr, "start failed: %s\n",
                     qPrintable(errorDescription(std::current_exception())));
        co_return 1;
    }
    QTimer timer;
    timer.start(std::chrono::seconds(seconds));
    co_await timer;
    const double ours = processSeconds() - before;
    const double theirs = childSeconds(parec.processId()) - parecBefore;
    printThreads();
    co_await capture.stop();
    parec.kill();
    player.kill();
    parec.waitForFinished();
    player.waitForFinished();

    const double audioSeconds = double(frames) / 16000.0;
    const double perMinute = ours * 60.0 / double(seconds);
    const double parecPerMinute = theirs * 60.0 / double(seconds);
    std::printf("converter alone, per minute    %.3f s\n", converterSecondsPerMinute());
    std::printf("wall time                      %d s\n", seconds);
    std::printf("audio delivered (16 kHz int16) %.1f s\n", audioSeconds);
    std::printf("capture+convert CPU per minute %.3f s (%.3f%% of one core)\n", perMinute,
                perMinute / 60.0 * 100.0);
    std::printf("parec CPU per minute           %.3f s (%.3f%% of one core)\n", parecPerMinute,
                parecPerMinute / 60.0 * 100.0);
    std::printf("ratio capture / parec          %.2f\n",
                parecPerMinute > 0 ? perMinute / parecPerMinute : 0.0);

    const QString music = work + QStringLiteral("/music.wav");
    if (!run(QStringLiteral("sox"),
             {QStringLiteral("-n"), QStringLiteral("-r"), QStringLiteral("48000"),
              QStringLiteral("-c"), QStringLiteral("2"), music, QStringLiteral("synth"),
              QString::number(seconds * 2 + 10), QStringLiteral("sine"), QStringLiteral("300-900"),
              QStringLiteral("vol"), QStringLiteral("0.3")}) ||
        !run(QStringLiteral("sox"),
             {speech, long_, QStringLiteral("repeat"), QString::number(seconds * 2 / 5 + 4)}))
        co_return 2;
    co_return co_await benchOneApplication(long_, music, seconds);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int seconds = argc > 1 ? std::max(5, atoi(argv[1])) : 60;
    return QCoro::waitFor(bench(seconds));
}
