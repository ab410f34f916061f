#include "audio/PCMConverter.h"

std::unique_ptr<PCMConverter> PCMConverter::make(const AudioFormat&, const AudioFormat&)
{
    return nullptr;
}

PCMConverter::~PCMConverter() = default;

std::optional<PcmBuffer> PCMConverter::convert(const PcmBuffer&)
{
    return std::nullopt;
}
