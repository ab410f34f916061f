#include "engines/translation/OnnxSession.h"

#include "core/TolkaraError.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <algorithm>
#include <cstring>

using OnnxRuntime::api;
using OnnxRuntime::check;

namespace {

std::vector<std::string> names(OrtSession* session, bool inputs)
{
    OrtAllocator* allocator = nullptr;
    check(api().GetAllocatorWithDefaultOptions(&allocator));
    size_t count = 0;
    check(inputs ? api().SessionGetInputCount(session, &count)
                 : api().SessionGetOutputCount(session, &count));
    std::vector<std::string> result;
    for (size_t i = 0; i < count; ++i) {
        char* name = nullptr;
        check(inputs ? api().SessionGetInputName(session, i, allocator, &name)
                     : api().SessionGetOutputName(session, i, allocator, &name));
        result.emplace_back(name);
        check(api().AllocatorFree(allocator, name));
    }
    return result;
}

} // namespace

OnnxSession::OnnxSession(const QString& path)
{
    const QString file = QFileInfo(path).fileName();
    OrtSessionOptions* options = nullptr;
    check(api().CreateSessionOptions(&options));
    // A couple of threads: translation must not starve recognition.
    OrtStatus* status = api().SetIntraOpNumThreads(options, 2);
    if (!status)
        status = api().SetInterOpNumThreads(options, 1);
    if (!status)
        status = api().CreateSession(OnnxRuntime::environment(), path.toLocal8Bit().constData(),
                                     options, &m_session);
    api().ReleaseSessionOptions(options);
    if (status) {
        const QString message = QString::fromUtf8(api().GetErrorMessage(status));
        api().ReleaseStatus(status);
        throw PlatformError(QCoreApplication::translate("OnnxSession", "无法加载模型文件 %1：%2")
                                .arg(file, message));
    }
    try {
        m_inputNames = names(m_session, true);
        m_outputNames = names(m_session, false);
    } catch (...) {
        api().ReleaseSession(m_session);
        throw;
    }
}

OnnxSession::~OnnxSession()
{
    api().ReleaseSession(m_session);
}

bool OnnxSession::hasOutput(const std::string& name) const
{
    return std::find(m_outputNames.begin(), m_outputNames.end(), name) != m_outputNames.end();
}

int64_t OnnxSession::outputLastDimension(const std::string& name) const
{
    const auto found = std::find(m_outputNames.begin(), m_outputNames.end(), name);
    if (found == m_outputNames.end())
        return -1;
    OrtTypeInfo* typeInfo = nullptr;
    check(api().SessionGetOutputTypeInfo(m_session, size_t(found - m_outputNames.begin()),
                                         &typeInfo));
    const OrtTensorTypeAndShapeInfo* tensorInfo = nullptr;
    std::vector<int64_t> dims;
    OrtStatus* status = api().CastTypeInfoToTensorInfo(typeInfo, &tensorInfo);
    if (!status && tensorInfo)
        dims = dimensions(tensorInfo);
    api().ReleaseTypeInfo(typeInfo);
    check(status);
    return !dims.empty() && dims.back() > 0 ? dims.back() : -1;
}

std::vector<OnnxRuntime::Value> OnnxSession::run(const std::vector<const OrtValue*>& inputs,
                                                 OrtRunOptions* options)
{
    std::vector<const char*> inputNames;
    for (const std::string& name : m_inputNames)
        inputNames.push_back(name.c_str());
    std::vector<const char*> outputNames;
    for (const std::string& name : m_outputNames)
        outputNames.push_back(name.c_str());
    std::vector<OrtValue*> outputs(m_outputNames.size(), nullptr);
    check(api().Run(m_session, options, inputNames.data(), inputs.data(), inputs.size(),
                    outputNames.data(), outputNames.size(), outputs.data()));
    std::vector<OnnxRuntime::Value> result;
    for (OrtValue* value : outputs)
        result.emplace_back(value);
    return result;
}

std::vector<int64_t> OnnxSession::dimensions(const OrtTensorTypeAndShapeInfo* info)
{
    size_t count = 0;
    check(api().GetDimensionsCount(info, &count));
    std::vector<int64_t> dims(count);
    check(api().GetDimensions(info, dims.data(), count));
    return dims;
}

std::pair<ONNXTensorElementDataType, std::vector<int64_t>>
OnnxSession::tensorShape(const OrtValue* value)
{
    OrtTensorTypeAndShapeInfo* info = nullptr;
    check(api().GetTensorTypeAndShape(value, &info));
    std::unique_ptr<OrtTensorTypeAndShapeInfo, void (*)(OrtTensorTypeAndShapeInfo*)> owned(
        info, [](OrtTensorTypeAndShapeInfo* i) { api().ReleaseTensorTypeAndShapeInfo(i); });
    ONNXTensorElementDataType type{};
    check(api().GetTensorElementType(info, &type));
    return {type, dimensions(info)};
}

OnnxRuntime::Value OnnxSession::int64Tensor(const std::vector<int64_t>& data,
                                            const std::vector<int64_t>& shape)
{
    OrtAllocator* allocator = nullptr;
    check(api().GetAllocatorWithDefaultOptions(&allocator));
    OrtValue* value = nullptr;
    check(api().CreateTensorAsOrtValue(allocator, shape.data(), shape.size(),
                                       ONNX_TENSOR_ELEMENT_DATA_TYPE_INT64, &value));
    OnnxRuntime::Value owned(value);
    void* buffer = nullptr;
    check(api().GetTensorMutableData(value, &buffer));
    std::memcpy(buffer, data.data(), data.size() * sizeof(int64_t));
    return owned;
}
