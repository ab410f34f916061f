#include "engines/assets/FileWriting.h"

#include "engines/assets/ModelStoreError.h"

void FileWriting::writeAll(QFile& file, const char* data, qint64 size)
{
    while (size > 0) {
        const qint64 written = file.write(data, size);
        if (written <= 0)
            throw ModelStoreError::writeFailed(file.fileName(), file.errorString());
        data += written;
        size -= written;
    }
}
