#pragma once

#include <onnxruntime_c_api.h>

#include <QString>

#include <memory>

// ONNX Runtime, loaded at first use with dlopen: the copy shipped beside the
// application (found through the executable's RPATH) or the system's.
namespace OnnxRuntime {

// The C API and the process's one environment; throws a PlatformError when
// the library cannot be loaded.
const OrtApi& api();
OrtEnv* environment();
// Turns a failed status into a PlatformError (and releases it).
void check(OrtStatus* status);

struct ValueRelease
{
    void operator()(OrtValue* value) const { api().ReleaseValue(value); }
};
using Value = std::unique_ptr<OrtValue, ValueRelease>;

} // namespace OnnxRuntime
