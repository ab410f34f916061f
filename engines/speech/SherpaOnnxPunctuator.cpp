#include "engines/speech/SherpaOnnxPunctuator.h"

#include "core/TolkaraError.h"
#include "engines/speech/SherpaOnnxLibrary.h"

SherpaOnnxPunctuator::SherpaOnnxPunctuator(std::shared_ptr<const SherpaOnnxLibrary> library,
                                           const QString&, const QString&)
    : m_library(std::move(library))
{
    throw PlatformError(QStringLiteral("sherpa-onnx"));
}

SherpaOnnxPunctuator::~SherpaOnnxPunctuator() = default;

QString SherpaOnnxPunctuator::punctuate(const QString& text)
{
    return text;
}
