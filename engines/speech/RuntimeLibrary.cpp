#include "engines/speech/RuntimeLibrary.h"

#include "core/Log.h"

#include <QFile>

#include <dlfcn.h>

namespace RuntimeLibrary {

void* open(const QString& path)
{
    void* handle = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!handle)
        Log::error(Log::speech(), "无法加载 %s: %s", path, QString::fromLocal8Bit(dlerror()));
    return handle;
}

void* symbol(void* handle, const char* library, const char* name)
{
    void* found = dlsym(handle, name);
    if (!found)
        Log::error(Log::speech(), "%s 缺少符号 %s", QString::fromLatin1(library),
                   QString::fromLatin1(name));
    return found;
}

} // namespace RuntimeLibrary
