#include "audio/SystemAudioCapture.h"

#include "audio/AudioCaptureError.h"
#include "audio/MonitorStream.h"
#include "audio/PCMConverter.h"
#include "audio/SerialQueue.h"

SystemAudioCapture::SystemAudioCapture() = default;
SystemAudioCapture::~SystemAudioCapture() = default;

QCoro::Task<> SystemAudioCapture::start(std::optional<AudioFormat>, BufferHandler, FailureHandler)
{
    throw AudioCaptureError::audioAccessDenied();
    co_return;
}

QCoro::Task<> SystemAudioCapture::stop()
{
    co_return;
}

int SystemAudioCapture::restartAttempts() const
{
    std::lock_guard lock(m_lock);
    return m_restartAttempts;
}
