#include "engines/speech/VoskLibrary.h"

#include "core/Log.h"
#include "engines/speech/RuntimeLibrary.h"

#include <QFile>

#include <dlfcn.h>

std::shared_ptr<const VoskLibrary> VoskLibrary::load(const QStringList& candidates)
{
    return RuntimeLibrary::firstOpening<VoskLibrary>(candidates, &VoskLibrary::open).library;
}

std::shared_ptr<const VoskLibrary> VoskLibrary::open(const QString& path)
{
    if (path.isEmpty() || !QFile::exists(path))
        return nullptr;
    void* handle = RuntimeLibrary::open(path);
    if (!handle)
        return nullptr;
    auto library = std::make_shared<VoskLibrary>();
    library->m_path = path;
    const auto resolve = [handle](const char* name, auto& function) {
        return RuntimeLibrary::resolve(handle, "libvosk", name, function);
    };
    const bool complete = resolve("vosk_model_new", library->modelNew) &
                          resolve("vosk_model_free", library->modelFree) &
                          resolve("vosk_recognizer_new", library->recognizerNew) &
                          resolve("vosk_recognizer_new_grm", library->recognizerNewGrm) &
                          resolve("vosk_recognizer_accept_waveform", library->acceptWaveform) &
                          resolve("vosk_recognizer_accept_waveform_s", library->acceptWaveformS) &
                          resolve("vosk_recognizer_accept_waveform_f", library->acceptWaveformF) &
                          resolve("vosk_recognizer_partial_result", library->partialResult) &
                          resolve("vosk_recognizer_result", library->result) &
                          resolve("vosk_recognizer_final_result", library->finalResult) &
                          resolve("vosk_recognizer_reset", library->reset) &
                          resolve("vosk_recognizer_free", library->recognizerFree) &
                          resolve("vosk_set_log_level", library->setLogLevel);
    if (!complete) {
        dlclose(handle);
        return nullptr;
    }
    // Kaldi's own chatter would fill the log.
    library->setLogLevel(-1);
    return library;
}
