#include "engines/translation/OnnxRuntime.h"

#include "core/Log.h"
#include "core/TolkaraError.h"

#include <QCoreApplication>

#include <dlfcn.h>

#include <mutex>

namespace OnnxRuntime {

namespace {

// The oldest API level with everything used here; newer libraries serve it too.
constexpr uint32_t apiLevel = 14;

struct Loaded
{
    const OrtApi* api = nullptr;
    OrtEnv* environment = nullptr;
    QString failure;
};

Loaded load()
{
    Loaded loaded;
    // By SONAME only: once sherpa-onnx is loaded, "libonnxruntime.so" names
    // the older runtime it brought along.
    void* library = dlopen("libonnxruntime.so.1", RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        loaded.failure = QCoreApplication::translate(
                             "OnnxRuntime", "找不到 ONNX Runtime（libonnxruntime.so.1）：%1")
                             .arg(QString::fromLocal8Bit(dlerror()));
        return loaded;
    }
    using GetApiBase = const OrtApiBase* (*)();
    auto getApiBase = reinterpret_cast<GetApiBase>(dlsym(library, "OrtGetApiBase"));
    const OrtApiBase* base = getApiBase ? getApiBase() : nullptr;
    loaded.api = base ? base->GetApi(apiLevel) : nullptr;
    if (!loaded.api) {
        loaded.failure =
            QCoreApplication::translate("OnnxRuntime", "这个 ONNX Runtime 版本太旧或不可用。");
        return loaded;
    }
    Log::info(Log::translate(), "已加载 ONNX Runtime %s", QString::fromUtf8(base->GetVersionString()));
    OrtStatus* status =
        loaded.api->CreateEnv(ORT_LOGGING_LEVEL_ERROR, "tolkara", &loaded.environment);
    if (status) {
        loaded.failure = QCoreApplication::translate("OnnxRuntime", "ONNX Runtime 初始化失败：%1")
                             .arg(QString::fromUtf8(loaded.api->GetErrorMessage(status)));
        loaded.api->ReleaseStatus(status);
        loaded.api = nullptr;
    }
    return loaded;
}

// Loaded once for the process and kept: sessions may outlive any one user.
const Loaded& loaded()
{
    static const Loaded instance = load();
    return instance;
}

} // namespace

const OrtApi& api()
{
    if (!loaded().api)
        throw PlatformError(loaded().failure);
    return *loaded().api;
}

OrtEnv* environment()
{
    api();
    return loaded().environment;
}

void check(OrtStatus* status)
{
    if (!status)
        return;
    const QString message = QString::fromUtf8(api().GetErrorMessage(status));
    api().ReleaseStatus(status);
    throw PlatformError(message);
}

} // namespace OnnxRuntime
