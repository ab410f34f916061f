#pragma once

#include "core/TolkaraError.h"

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

// What a list of candidates gave: the first library that opened, or none and
// why the first candidate that is there but unusable was refused (the
// user-visible text; empty when none was).
template <typename Library> struct Opening
{
    std::shared_ptr<const Library> library;
    QString refusal;
};

// The first candidate that openOne makes a library of; openOne returns null
// for one that does not open and throws a TolkaraError to refuse one. Each
// path is tried once per process and its answer kept, a failure too.
template <typename Library>
Opening<Library> firstOpening(const QStringList& candidates,
                              std::shared_ptr<const Library> (*openOne)(const QString& path))
{
    static std::mutex mutex;
    static QHash<QString, Opening<Library>> opened;
    std::lock_guard lock(mutex);
    QString refusal;
    for (const QString& path : candidates) {
        if (!opened.contains(path)) {
            try {
                opened.insert(path, {openOne(path), QString()});
            } catch (const TolkaraError& refused) {
                opened.insert(path, {nullptr, refused.description()});
            }
        }
        const Opening<Library> answer = opened.value(path);
        if (answer.library)
            return answer;
        if (refusal.isEmpty())
            refusal = answer.refusal;
    }
    return {nullptr, refusal};
}

} // namespace RuntimeLibrary
