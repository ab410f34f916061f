#pragma once

#include "core/AudioSource.h"

#include <QString>
#include <QStringList>

#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

// Helpers for tests against the private sound server of tests/support.
namespace AudioTestKit {

using Clock = std::chrono::steady_clock;

// tests/support/pulse-daemon start|stop|kill|pause|resume.
void pulseDaemon(const QString& command);
// A fresh daemon, whatever state the last one was left in.
void restartPulseDaemon();
QString pactl(const QStringList& arguments);
// The sources the server records from for its clients, by name.
QStringList recordedSources();
// An espeak-ng sentence written into the test's work folder.
QString speak(const QString& text, const QString& name);
// A WAV as mono float at rate, resampled by sox (not by the code under test).
std::vector<float> wavSamples(const QString& path, int rate);

// A reference signal and copies of it delayed by fractions of a sample: a
// recording starts at any point between two samples.
struct Reference
{
    std::vector<std::vector<float>> shifts; // shifts[0] is the signal itself
    std::size_t size() const { return shifts.front().size(); }
};
Reference reference(const QString& wavPath, int rate);
// Plays a file into a sink (the default one when empty) and waits for the end.
void play(const QString& path, const QString& sink = {});
// The best normalised correlation of the reference against the recording at
// any lag, to an eighth of a sample.
double alignedCorrelation(const std::vector<float>& recording, const Reference& reference);
// Whether the recording from sample `from` on reaches the reference's end,
// aligned where both first get loud.
bool holdsWhole(const std::vector<float>& recording, const Reference& reference,
                std::size_t from = 0);

// Collects what a capture hands over; its handlers may run on any thread.
class Recorder
{
public:
    AudioSource::BufferHandler bufferHandler();
    AudioSource::FailureHandler failureHandler();
    AudioSource::StatusHandler statusHandler();

    std::vector<float> samples() const;
    std::size_t sampleCount() const;
    int bufferCount() const;
    QStringList failures() const;
    // «waiting» and «capturing», in the order reported.
    QStringList statuses() const;
    std::vector<AudioFormat> formats() const;
    Clock::time_point lastBufferAt() const;
    void clear();

private:
    mutable std::mutex m_mutex;
    std::vector<float> m_samples;
    std::vector<AudioFormat> m_formats;
    int m_buffers = 0;
    Clock::time_point m_lastBufferAt;
    QStringList m_failures;
    QStringList m_statuses;
};

// Collects the lines written to standard error (where the log goes) with the
// time each arrived, still passing them on.
class LogCapture
{
public:
    struct Line
    {
        Clock::time_point at;
        QString text;
    };

    LogCapture();
    ~LogCapture();

    std::vector<Line> lines(const QString& containing) const;
    void clear();

private:
    void read();

    int m_savedStderr = -1;
    int m_pipe[2] = {-1, -1};
    mutable std::mutex m_mutex;
    std::vector<Line> m_lines;
    std::thread m_reader;
};

} // namespace AudioTestKit
