#include "tests/session/testengines/TestAudioSource.h"

#include "tests/session/testengines/CallLog.h"

TestAudioSource::TestAudioSource(CallLog& log) : m_log(log) {}

QCoro::Task<> TestAudioSource::start(std::optional<AudioFormat> outputFormat,
                                     BufferHandler onBuffer, FailureHandler onFailure)
{
    m_log.record(QStringLiteral("capture.start"));
    m_outputFormat = outputFormat;
    m_applicationAtStart = m_application;
    m_onBuffer = std::move(onBuffer);
    m_onFailure = std::move(onFailure);
    co_await startStep.run();
    m_started = true;
}

QCoro::Task<> TestAudioSource::stop()
{
    m_log.record(QStringLiteral("capture.stop"));
    co_await stopStep.run();
    m_stopped = true;
}

void TestAudioSource::setStatusHandler(StatusHandler onStatus)
{
    m_onStatus = std::move(onStatus);
}

void TestAudioSource::setApplication(const QString& application)
{
    m_application = application;
}

bool TestAudioSource::deliver(const PcmBuffer& buffer)
{
    if (m_stopped || !m_onBuffer)
        return false;
    m_onBuffer(buffer);
    return true;
}

void TestAudioSource::reportFailure(std::exception_ptr error)
{
    if (!m_stopped && m_onFailure)
        m_onFailure(std::move(error));
}

void TestAudioSource::reportStatus(Status status)
{
    if (!m_stopped && m_onStatus)
        m_onStatus(status);
}
