#pragma once

#include "engines/speech/SpeechEngine.h"

#include <memory>

class SherpaOnnxLibrary;

// A streaming transducer of sherpa-onnx: one online recognizer and stream.
class SherpaOnnxEngine : public SpeechEngine
{
public:
    // modelPath: a streaming model pack's folder; hotWords: glossary terms,
    // boosted in decoding. Throws PlatformError when the pack cannot be loaded.
    SherpaOnnxEngine(std::shared_ptr<const SherpaOnnxLibrary> library, const QString& modelPath,
                     const QStringList& hotWords);
    ~SherpaOnnxEngine() override;

    QString name() const override;
    void accept(std::span<const std::int16_t> samples, std::vector<SpeechResult>& results) override;
    void endUtterance(std::vector<SpeechResult>& results) override;

private:
    std::shared_ptr<const SherpaOnnxLibrary> m_library;
};
