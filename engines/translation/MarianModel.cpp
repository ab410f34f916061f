#include "engines/translation/MarianModel.h"

#include "core/TolkaraError.h"
#include "engines/translation/MarianPack.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

using OnnxRuntime::api;
using OnnxRuntime::check;

namespace {

const std::string logitsName = "logits";
const std::string pastPrefix = "past_key_values.";
const std::string presentPrefix = "present.";
// Marian's own limit on a generated sentence.
constexpr size_t maximumLength = 512;

[[noreturn]] void unfit(const QString& why)
{
    throw PlatformError(
        QCoreApplication::translate("MarianModel", "语言包的词表和模型不匹配：%1").arg(why));
}

int64_t configuredStart(const QString& folder, int64_t fallback)
{
    QFile file(folder + QLatin1Char('/') + QLatin1String(MarianPack::configuration));
    if (!file.open(QIODevice::ReadOnly))
        return fallback;
    const QJsonObject config = QJsonDocument::fromJson(file.readAll()).object();
    return config.value(QStringLiteral("decoder_start_token_id")).toInteger(fallback);
}

bool startsWith(const std::string& text, const std::string& prefix)
{
    return text.compare(0, prefix.size(), prefix) == 0;
}

} // namespace

int64_t MarianModel::bestToken(const float* logits, int64_t count) const
{
    // Padding is never generated (Marian's generation settings forbid it).
    int64_t best = -1;
    for (int64_t id = 0; id < count; ++id)
        if (id != m_tokenizer->padId() && (best < 0 || logits[id] > logits[best]))
            best = id;
    return best;
}

MarianModel::MarianModel(const QString& folder, QString targetToken)
    : m_targetToken(std::move(targetToken))
{
    const QStringList missing = MarianPack::missingFiles(folder);
    if (!missing.isEmpty())
        throw PlatformError(QCoreApplication::translate("MarianModel", "语言包缺少文件：%1")
                                .arg(missing.join(QStringLiteral("、"))));
    const QString prefix = folder + QLatin1Char('/');
    m_tokenizer = std::make_unique<MarianTokenizer>(folder);
    m_encoder = std::make_unique<OnnxSession>(prefix + QLatin1String(MarianPack::encoder));
    m_decoder = std::make_unique<OnnxSession>(prefix + QLatin1String(MarianPack::decoder));
    if (QFile::exists(prefix + QLatin1String(MarianPack::decoderWithPast)))
        m_decoderWithPast =
            std::make_unique<OnnxSession>(prefix + QLatin1String(MarianPack::decoderWithPast));

    for (const OnnxSession* decoder : {m_decoder.get(), m_decoderWithPast.get()}) {
        if (!decoder)
            continue;
        if (!decoder->hasOutput(logitsName))
            throw PlatformError(
                QCoreApplication::translate("MarianModel", "语言包的解码器没有 logits 输出。"));
        const int64_t width = decoder->outputLastDimension(logitsName);
        if (width > 0 && width != m_tokenizer->vocabularySize())
            unfit(QCoreApplication::translate("MarianModel", "词表有 %1 个词，解码器输出 %2 个")
                      .arg(m_tokenizer->vocabularySize())
                      .arg(width));
    }
    if (m_encoder->outputNames().empty())
        throw PlatformError(QCoreApplication::translate("MarianModel", "语言包的编码器没有输出。"));
    m_startId = configuredStart(folder, m_tokenizer->padId());
    if (m_startId < 0 || m_startId >= m_tokenizer->vocabularySize())
        unfit(QCoreApplication::translate("MarianModel", "解码起始编号 %1 不在词表里")
                  .arg(m_startId));
    check(api().CreateRunOptions(&m_runOptions));
}

MarianModel::~MarianModel()
{
    m_past.clear();
    if (m_runOptions)
        api().ReleaseRunOptions(m_runOptions);
}

void MarianModel::interrupt()
{
    // Makes a run under way, and every later one, stop with an error.
    if (OrtStatus* status = api().RunOptionsSetTerminate(m_runOptions))
        api().ReleaseStatus(status);
}

QString MarianModel::translate(const QString& text)
{
    if (text.trimmed().isEmpty())
        return QString();
    return m_tokenizer->decode(decode(m_tokenizer->encode(text, m_targetToken)));
}

OrtValue* MarianModel::inputFor(const std::string& name, const OrtValue* tokens,
                                const OrtValue* mask, const OrtValue* encoded) const
{
    if (name == "input_ids")
        return const_cast<OrtValue*>(tokens);
    if (name == "attention_mask" || name == "encoder_attention_mask")
        return const_cast<OrtValue*>(mask);
    if (name == "encoder_hidden_states")
        return const_cast<OrtValue*>(encoded);
    for (const auto& [pastName, value] : m_past)
        if (pastName == name)
            return value.get();
    throw PlatformError(
        QCoreApplication::translate("MarianModel", "语言包的模型需要不认识的输入 %1。")
            .arg(QString::fromStdString(name)));
}

std::vector<int64_t> MarianModel::decode(const std::vector<int64_t>& source)
{
    const int64_t length = int64_t(source.size());
    const OnnxRuntime::Value sourceIds = OnnxSession::int64Tensor(source, {1, length});
    const OnnxRuntime::Value mask =
        OnnxSession::int64Tensor(std::vector<int64_t>(source.size(), 1), {1, length});

    std::vector<const OrtValue*> encoderInputs;
    for (const std::string& name : m_encoder->inputNames())
        encoderInputs.push_back(inputFor(name, sourceIds.get(), mask.get(), nullptr));
    std::vector<OnnxRuntime::Value> encoded = m_encoder->run(encoderInputs, m_runOptions);

    m_past.clear();
    std::vector<int64_t> generated{m_startId};
    const size_t limit = std::min(maximumLength, source.size() * 3 + 16);
    while (generated.size() <= limit) {
        // With past key-values only the newest token goes in; the first step
        // (and a pack without them) takes the whole sequence.
        const bool withPast = m_decoderWithPast && !m_past.empty();
        OnnxSession& decoder = withPast ? *m_decoderWithPast : *m_decoder;
        const std::vector<int64_t> tokens =
            withPast ? std::vector<int64_t>{generated.back()} : generated;
        const OnnxRuntime::Value tokenIds =
            OnnxSession::int64Tensor(tokens, {1, int64_t(tokens.size())});

        std::vector<const OrtValue*> inputs;
        for (const std::string& name : decoder.inputNames())
            inputs.push_back(inputFor(name, tokenIds.get(), mask.get(), encoded.front().get()));
        std::vector<OnnxRuntime::Value> outputs = decoder.run(inputs, m_runOptions);

        int64_t best = m_tokenizer->endId();
        for (size_t i = 0; i < outputs.size(); ++i) {
            const std::string& name = decoder.outputNames()[i];
            if (name == logitsName) {
                const auto [type, dims] = OnnxSession::tensorShape(outputs[i].get());
                if (type != ONNX_TENSOR_ELEMENT_DATA_TYPE_FLOAT || dims.size() != 3 ||
                    dims[1] < 1 || dims[2] != m_tokenizer->vocabularySize())
                    unfit(QCoreApplication::translate("MarianModel", "解码器输出的形状不对"));
                float* logits = nullptr;
                check(api().GetTensorMutableData(outputs[i].get(),
                                                 reinterpret_cast<void**>(&logits)));
                const float* last = logits + (dims[1] - 1) * dims[2];
                best = bestToken(last, dims[2]);
            } else if (m_decoderWithPast && startsWith(name, presentPrefix)) {
                // present.N.decoder.key is the next step's past_key_values.N.decoder.key;
                // the encoder's come from the first step only and are kept.
                const std::string pastName = pastPrefix + name.substr(presentPrefix.size());
                auto slot = std::find_if(m_past.begin(), m_past.end(), [&](const auto& entry) {
                    return entry.first == pastName;
                });
                if (slot == m_past.end())
                    m_past.emplace_back(pastName, std::move(outputs[i]));
                else
                    slot->second = std::move(outputs[i]);
            }
        }
        generated.push_back(best);
        if (best == m_tokenizer->endId())
            break;
    }
    m_past.clear();
    generated.erase(generated.begin());
    return generated;
}
