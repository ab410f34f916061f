#include "engines/speech/SherpaOnnxEngine.h"

#include "core/TolkaraError.h"
#include "engines/speech/SherpaOnnxLibrary.h"

SherpaOnnxEngine::SherpaOnnxEngine(std::shared_ptr<const SherpaOnnxLibrary> library,
                                   const QString&, const QStringList&)
    : m_library(std::move(library))
{
    throw PlatformError(QStringLiteral("sherpa-onnx"));
}

SherpaOnnxEngine::~SherpaOnnxEngine() = default;

QString SherpaOnnxEngine::name() const
{
    return QStringLiteral("sherpa-onnx");
}

void SherpaOnnxEngine::accept(std::span<const std::int16_t>, std::vector<SpeechResult>&) {}

void SherpaOnnxEngine::endUtterance(std::vector<SpeechResult>&) {}
