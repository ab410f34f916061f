#include "engines/speech/SherpaOnnxLibrary.h"

#include "core/Log.h"
#include "engines/speech/RuntimeLibrary.h"

#include <QFileInfo>

#include <dlfcn.h>

std::shared_ptr<const SherpaOnnxLibrary> SherpaOnnxLibrary::load(const QStringList& candidates)
{
    return RuntimeLibrary::firstOpening<SherpaOnnxLibrary>(candidates, &SherpaOnnxLibrary::open);
}

std::shared_ptr<const SherpaOnnxLibrary> SherpaOnnxLibrary::open(const QString& path)
{
    // By full path only: a bare name would search the process's folders, where
    // the project's own ONNX Runtime lives under the name sherpa-onnx wants.
    const QFileInfo file(path);
    if (path.isEmpty() || !file.isAbsolute() || !file.exists())
        return nullptr;
    void* handle = RuntimeLibrary::open(path);
    if (!handle)
        return nullptr;
    auto library = std::make_shared<SherpaOnnxLibrary>();
    library->m_path = path;
    auto& l = *library;
    const auto resolve = [handle](const char* name, auto& function) {
        return RuntimeLibrary::resolve(handle, "sherpa-onnx", name, function);
    };
    const bool complete =
        resolve("SherpaOnnxGetVersionStr", l.version) &
        resolve("SherpaOnnxCreateOnlineRecognizer", l.createRecognizer) &
        resolve("SherpaOnnxDestroyOnlineRecognizer", l.destroyRecognizer) &
        resolve("SherpaOnnxCreateOnlineStream", l.createStream) &
        resolve("SherpaOnnxCreateOnlineStreamWithHotwords", l.createStreamWithHotwords) &
        resolve("SherpaOnnxDestroyOnlineStream", l.destroyStream) &
        resolve("SherpaOnnxOnlineStreamAcceptWaveform", l.acceptWaveform) &
        resolve("SherpaOnnxOnlineStreamInputFinished", l.inputFinished) &
        resolve("SherpaOnnxIsOnlineStreamReady", l.isReady) &
        resolve("SherpaOnnxDecodeOnlineStream", l.decode) &
        resolve("SherpaOnnxOnlineStreamIsEndpoint", l.isEndpoint) &
        resolve("SherpaOnnxOnlineStreamReset", l.reset) &
        resolve("SherpaOnnxGetOnlineStreamResult", l.result) &
        resolve("SherpaOnnxDestroyOnlineRecognizerResult", l.destroyResult) &
        resolve("SherpaOnnxCreateOnlinePunctuation", l.createOnlinePunctuation) &
        resolve("SherpaOnnxDestroyOnlinePunctuation", l.destroyOnlinePunctuation) &
        resolve("SherpaOnnxOnlinePunctuationAddPunct", l.onlinePunctuate) &
        resolve("SherpaOnnxOnlinePunctuationFreeText", l.freeOnlinePunctuated) &
        resolve("SherpaOnnxCreateOfflinePunctuation", l.createOfflinePunctuation) &
        resolve("SherpaOnnxDestroyOfflinePunctuation", l.destroyOfflinePunctuation) &
        resolve("SherpaOfflinePunctuationAddPunct", l.offlinePunctuate) &
        resolve("SherpaOfflinePunctuationFreeText", l.freeOfflinePunctuated);
    if (!complete) {
        dlclose(handle);
        return nullptr;
    }
    Log::info(Log::speech(), "已加载 sherpa-onnx %s", QString::fromUtf8(l.version()));
    return library;
}
