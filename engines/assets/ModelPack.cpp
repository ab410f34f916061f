#include "engines/assets/ModelPack.h"

qint64 ModelPack::downloadSize() const
{
    qint64 total = 0;
    for (const ModelFile& file : files)
        total += file.size;
    return total;
}
