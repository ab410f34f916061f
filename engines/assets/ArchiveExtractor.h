#pragma once

#include "engines/assets/ModelPack.h"

#include <QString>

// Unpacks a model archive into a folder. Only plain files and folders with
// relative paths are taken: absolute paths, "..", links, devices, more
// than 100,000 entries and an unpacked size far beyond the catalogue's are
// refused, so nothing is ever written outside the folder. The archive is
// checked whole before anything is written. Files are stored without execute permission.
// Throws ModelStoreError. Blocking: run it off the main thread.
class ArchiveExtractor
{
public:
    static void extract(const QString& archivePath, const QString& destination,
                        const ModelPack& pack);
    // The most the archive may unpack to.
    static qint64 sizeLimit(const ModelPack& pack);
};
