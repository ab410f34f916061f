#pragma once

#include "engines/translation/MarianTokenizer.h"
#include "engines/translation/OnnxSession.h"
#include "engines/translation/TranslationEngine.h"

#include <memory>

// A Marian (OPUS-MT) model on ONNX Runtime: the encoder once per sentence,
// then the decoder greedily, one token at a time, reusing its past
// key-values when the pack has a decoder that takes them.
class MarianModel : public TranslationEngine
{
public:
    // Throws a PlatformError when a file is missing, a graph cannot be
    // loaded or the vocabulary does not fit the decoder.
    // targetToken: put before the source when the vocabulary has it.
    MarianModel(const QString& folder, QString targetToken = {});
    ~MarianModel() override;

    QString translate(const QString& text) override;
    void interrupt() override;

    bool usesPastKeyValues() const { return m_decoderWithPast != nullptr; }

private:
    std::vector<int64_t> decode(const std::vector<int64_t>& source);
    int64_t bestToken(const float* logits, int64_t count) const;
    OrtValue* inputFor(const std::string& name, const OrtValue* tokens, const OrtValue* mask,
                       const OrtValue* encoded) const;

    QString m_targetToken;
    std::unique_ptr<MarianTokenizer> m_tokenizer;
    std::unique_ptr<OnnxSession> m_encoder;
    std::unique_ptr<OnnxSession> m_decoder;
    std::unique_ptr<OnnxSession> m_decoderWithPast;
    int64_t m_startId = -1;
    OrtRunOptions* m_runOptions = nullptr;
    // Key-values of the step before, by the name the next step takes them as.
    std::vector<std::pair<std::string, OnnxRuntime::Value>> m_past;
};
