#include "engines/speech/VoskLibrary.h"

#include "core/Log.h"

#include <QFile>
#include <QHash>

#include <dlfcn.h>
#include <mutex>

namespace {

template <typename Function> bool resolve(void* handle, const char* name, Function& function)
{
    function = reinterpret_cast<Function>(dlsym(handle, name));
    if (!function)
        Log::error(Log::speech(), "libvosk 缺少符号 %s", QString::fromLatin1(name));
    return function != nullptr;
}

} // namespace

std::shared_ptr<const VoskLibrary> VoskLibrary::load(const QStringList& candidates)
{
    static std::mutex mutex;
    static QHash<QString, std::shared_ptr<const VoskLibrary>> opened;
    std::lock_guard lock(mutex);
    for (const QString& path : candidates) {
        if (!opened.contains(path))
            opened.insert(path, open(path));
        if (auto library = opened.value(path))
            return library;
    }
    return nullptr;
}

std::shared_ptr<const VoskLibrary> VoskLibrary::open(const QString& path)
{
    if (path.isEmpty() || !QFile::exists(path))
        return nullptr;
    void* handle = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        Log::error(Log::speech(), "无法加载 %s: %s", path, QString::fromLocal8Bit(dlerror()));
        return nullptr;
    }
    auto library = std::make_shared<VoskLibrary>();
    library->m_path = path;
    const bool complete =
        resolve(handle, "vosk_model_new", library->modelNew) &
        resolve(handle, "vosk_model_free", library->modelFree) &
        resolve(handle, "vosk_recognizer_new", library->recognizerNew) &
        resolve(handle, "vosk_recognizer_new_grm", library->recognizerNewGrm) &
        resolve(handle, "vosk_recognizer_accept_waveform", library->acceptWaveform) &
        resolve(handle, "vosk_recognizer_accept_waveform_s", library->acceptWaveformS) &
        resolve(handle, "vosk_recognizer_accept_waveform_f", library->acceptWaveformF) &
        resolve(handle, "vosk_recognizer_partial_result", library->partialResult) &
        resolve(handle, "vosk_recognizer_result", library->result) &
        resolve(handle, "vosk_recognizer_final_result", library->finalResult) &
        resolve(handle, "vosk_recognizer_reset", library->reset) &
        resolve(handle, "vosk_recognizer_free", library->recognizerFree) &
        resolve(handle, "vosk_set_log_level", library->setLogLevel);
    if (!complete) {
        dlclose(handle);
        return nullptr;
    }
    // Kaldi's own chatter would fill the log.
    library->setLogLevel(-1);
    return library;
}
