#pragma once

#include "tests/engines/audio/AudioTestKit.h"
#include "tests/support/SyncWait.h"

#include "engines/audio/SystemAudioCapture.h"

#include <memory>

// A spoken sentence and the log kept for a whole test case, and for each test
// function a capture in the recognizer's format on the private sound server,
// which is restarted afresh after it.
class CaptureFixture
{
protected:
    // From initTestCase() and cleanupTestCase().
    void beginCase(const QString& sentence)
    {
        m_sentence = AudioTestKit::speak(sentence, QStringLiteral("sentence"));
        m_log = std::make_unique<AudioTestKit::LogCapture>();
    }
    void endCase() { m_log.reset(); }

    // From init() and cleanup().
    void startCapture()
    {
        m_log->clear();
        const AudioFormat recognizerFormat{16000, 1, SampleType::Int16, true};
        m_capture = std::make_shared<SystemAudioCapture>();
        m_capture->setStatusHandler(m_recorder.statusHandler());
        syncWait(m_capture->start(recognizerFormat, m_recorder.bufferHandler(),
                                  m_recorder.failureHandler()));
    }
    void stopCapture()
    {
        syncWait(m_capture->stop());
        m_capture.reset();
        m_recorder.clear();
        AudioTestKit::restartPulseDaemon();
    }

    QString m_sentence;
    std::unique_ptr<AudioTestKit::LogCapture> m_log;
    std::shared_ptr<SystemAudioCapture> m_capture;
    AudioTestKit::Recorder m_recorder;
};
