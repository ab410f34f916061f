#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include <memory>
#include <mutex>

// Engine libraries opened at run time with dlopen, so that Tolkara runs where
// they are missing. What is opened stays loaded for the life of the process.
namespace RuntimeLibrary {

// dlopen with RTLD_NOW | RTLD_LOCAL; null, logged, when it does not open.
void* open(const QString& path);
// The symbol, or null, logged as missing from library ("libvosk", "sherpa-onnx").
void* symbol(void* handle, const char* library, const char* name);

template <typename Function>
bool resolve(void* handle, const char* library, const char* name, Function& function)
{
    function = reinterpret_cast<Function>(symbol(handle, library, name));
    return function != nullptr;
}

// The first candidate that openOne makes a library of. Each path is tried once
// per process and its answer kept, a failure too.
template <typename Library>
std::shared_ptr<const Library>
firstOpening(const QStringList& candidates,
             std::shared_ptr<const Library> (*openOne)(const QString& path))
{
    static std::mutex mutex;
    static QHash<QString, std::shared_ptr<const Library>> opened;
    std::lock_guard lock(mutex);
    for (const QString& path : candidates) {
        if (!opened.contains(path))
            opened.insert(path, openOne(path));
        if (auto library = opened.value(path))
            return library;
    }
    return nullptr;
}

} // namespace RuntimeLibrary
