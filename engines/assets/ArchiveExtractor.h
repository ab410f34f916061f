#pragma once

#include "engines/assets/InstallCancellation.h"
#include "engines/assets/ModelPack.h"

#include <QString>

// Unpacks a model archive into a folder. Only plain files and folders with
// relative paths are taken: absolute paths, "..", links, devices, more
// than 100,000 entries and an unpacked size far beyond the catalogue's are
// refused, so nothing is ever written outside the folder. Files are stored
// without execute permission. Throws ModelStoreError at the first entry that
// breaks a rule, and cancelled(pack.id) within a block once cancelled; the
// caller removes what was written. Blocking: run it off the main thread.
class ArchiveExtractor
{
public:
    static void extract(const QString& archivePath, const QString& destination,
                        const ModelPack& pack, const InstallCancellation& cancellation);
    // The most the archive may unpack to.
    static qint64 sizeLimit(const ModelPack& pack);
};
