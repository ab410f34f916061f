#pragma once

#include "core/AudioSource.h"
#include "tests/session/testengines/ScriptedStep.h"

#include <QString>

#include <optional>

class CallLog;

// An audio source whose start the test scripts (it can fail on demand) and
// through which the test delivers buffers and reports capture failures and
// status changes.
class TestAudioSource : public AudioSource
{
public:
    explicit TestAudioSource(CallLog& log);

    QCoro::Task<> start(std::optional<AudioFormat> outputFormat, BufferHandler onBuffer,
                        FailureHandler onFailure) override;
    QCoro::Task<> stop() override;
    void setStatusHandler(StatusHandler onStatus) override;
    void setApplication(const QString& application) override;

    ScriptedStep startStep;
    ScriptedStep stopStep;

    const std::optional<AudioFormat>& outputFormat() const { return m_outputFormat; }
    // The application captured, as set last.
    const QString& application() const { return m_application; }
    // As it was when start() was called.
    const QString& applicationAtStart() const { return m_applicationAtStart; }
    bool isStarted() const { return m_started; }
    bool isStopped() const { return m_stopped; }
    // As the capture's audio thread would; false once stopped.
    bool deliver(const PcmBuffer& buffer);
    // As the capture would from any of its threads; ignored once stopped.
    void reportFailure(std::exception_ptr error);
    // As the capture would when it loses or finds the sound server; ignored
    // once stopped.
    void reportStatus(Status status);

private:
    CallLog& m_log;
    std::optional<AudioFormat> m_outputFormat;
    BufferHandler m_onBuffer;
    FailureHandler m_onFailure;
    StatusHandler m_onStatus;
    QString m_application;
    QString m_applicationAtStart;
    bool m_started = false;
    bool m_stopped = false;
};
