#include "engines/speech/SherpaOnnxLibrary.h"

#include "core/Log.h"

#include <QFileInfo>
#include <QHash>

#include <dlfcn.h>
#include <mutex>

namespace {

template <typename Function> bool resolve(void* handle, const char* name, Function& function)
{
    function = reinterpret_cast<Function>(dlsym(handle, name));
    if (!function)
        Log::error(Log::speech(), "sherpa-onnx 缺少符号 %s", QString::fromLatin1(name));
    return function != nullptr;
}

} // namespace

std::shared_ptr<const SherpaOnnxLibrary> SherpaOnnxLibrary::load(const QStringList& candidates)
{
    static std::mutex mutex;
    static QHash<QString, std::shared_ptr<const SherpaOnnxLibrary>> opened;
    std::lock_guard lock(mutex);
    for (const QString& path : candidates) {
        if (!opened.contains(path))
            opened.insert(path, open(path));
        if (auto library = opened.value(path))
            return library;
    }
    return nullptr;
}

std::shared_ptr<const SherpaOnnxLibrary> SherpaOnnxLibrary::open(const QString& path)
{
    // By full path only: a bare name would search the process's folders, where
    // the project's own ONNX Runtime lives under the name sherpa-onnx wants.
    const QFileInfo file(path);
    if (path.isEmpty() || !file.isAbsolute() || !file.exists())
        return nullptr;
    void* handle = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        Log::error(Log::speech(), "无法加载 %s: %s", path, QString::fromLocal8Bit(dlerror()));
        return nullptr;
    }
    auto library = std::make_shared<SherpaOnnxLibrary>();
    library->m_path = path;
    auto& l = *library;
    const bool complete =
        resolve(handle, "SherpaOnnxGetVersionStr", l.version) &
        resolve(handle, "SherpaOnnxCreateOnlineRecognizer", l.createRecognizer) &
        resolve(handle, "SherpaOnnxDestroyOnlineRecognizer", l.destroyRecognizer) &
        resolve(handle, "SherpaOnnxCreateOnlineStream", l.createStream) &
        resolve(handle, "SherpaOnnxCreateOnlineStreamWithHotwords", l.createStreamWithHotwords) &
        resolve(handle, "SherpaOnnxDestroyOnlineStream", l.destroyStream) &
        resolve(handle, "SherpaOnnxOnlineStreamAcceptWaveform", l.acceptWaveform) &
        resolve(handle, "SherpaOnnxOnlineStreamInputFinished", l.inputFinished) &
        resolve(handle, "SherpaOnnxIsOnlineStreamReady", l.isReady) &
        resolve(handle, "SherpaOnnxDecodeOnlineStream", l.decode) &
        resolve(handle, "SherpaOnnxOnlineStreamIsEndpoint", l.isEndpoint) &
        resolve(handle, "SherpaOnnxOnlineStreamReset", l.reset) &
        resolve(handle, "SherpaOnnxGetOnlineStreamResult", l.result) &
        resolve(handle, "SherpaOnnxDestroyOnlineRecognizerResult", l.destroyResult) &
        resolve(handle, "SherpaOnnxCreateOnlinePunctuation", l.createOnlinePunctuation) &
        resolve(handle, "SherpaOnnxDestroyOnlinePunctuation", l.destroyOnlinePunctuation) &
        resolve(handle, "SherpaOnnxOnlinePunctuationAddPunct", l.onlinePunctuate) &
        resolve(handle, "SherpaOnnxOnlinePunctuationFreeText", l.freeOnlinePunctuated) &
        resolve(handle, "SherpaOnnxCreateOfflinePunctuation", l.createOfflinePunctuation) &
        resolve(handle, "SherpaOnnxDestroyOfflinePunctuation", l.destroyOfflinePunctuation) &
        resolve(handle, "SherpaOfflinePunctuationAddPunct", l.offlinePunctuate) &
        resolve(handle, "SherpaOfflinePunctuationFreeText", l.freeOfflinePunctuated);
    if (!complete) {
        dlclose(handle);
        return nullptr;
    }
    Log::info(Log::speech(), "已加载 sherpa-onnx %s", QString::fromUtf8(l.version()));
    return library;
}
