#include "engines/speech/SherpaOnnxLibrary.h"

std::shared_ptr<const SherpaOnnxLibrary> SherpaOnnxLibrary::load(const QStringList&)
{
    return nullptr;
}
