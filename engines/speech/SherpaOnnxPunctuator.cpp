#include "engines/speech/SherpaOnnxPunctuator.h"

#include "core/TolkaraError.h"
#include "engines/speech/OnnxModelFile.h"
#include "engines/speech/SherpaOnnxLibrary.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

[[noreturn]] void missing(const QString& folder, const QString& file)
{
    throw PlatformError(QCoreApplication::translate("SherpaOnnxPunctuator",
                                                    "「%1」不是 sherpa-onnx 标点模型（缺少 %2）。")
                            .arg(folder, file));
}

[[noreturn]] void damaged(const QString& folder, const QString& file)
{
    throw PlatformError(QCoreApplication::translate("SherpaOnnxPunctuator",
                                                    "sherpa-onnx 标点模型「%1」中的 %2 已损坏。")
                            .arg(folder, file));
}

[[noreturn]] void unreadable(const QString& folder)
{
    throw PlatformError(
        QCoreApplication::translate("SherpaOnnxPunctuator", "sherpa-onnx 无法读取标点模型「%1」。")
            .arg(folder));
}

QString existing(const QString& folder, const QStringList& names)
{
    for (const QString& name : names)
        if (QFile::exists(folder + QLatin1Char('/') + name))
            return folder + QLatin1Char('/') + name;
    missing(folder, names.last());
}

// The library exits the process when a model lacks the metadata it reads.
QHash<QString, QString> checkedMetadata(const QString& folder, const QString& model,
                                        const QStringList& keys)
{
    const auto metadata = OnnxModelFile::metadata(model);
    if (!metadata)
        damaged(folder, QFileInfo(model).fileName());
    for (const QString& key : keys)
        if (!metadata->contains(key))
            damaged(folder, QFileInfo(model).fileName());
    return *metadata;
}

} // namespace

SherpaOnnxPunctuator::SherpaOnnxPunctuator(std::shared_ptr<const SherpaOnnxLibrary> library,
                                           const QString& engine, const QString& modelPath)
    : m_library(std::move(library))
{
    if (engine == QLatin1String("sherpa-onnx-online-punct")) {
        const QString model = existing(modelPath, {QStringLiteral("model.onnx")});
        const QString vocab = existing(modelPath, {QStringLiteral("bpe.vocab")});
        checkedMetadata(modelPath, model,
                        {"COMMA", "PERIOD", "QUESTION", "UPPER", "CAP", "MIX_CASE"});
        const QByteArray modelName = QFile::encodeName(model);
        const QByteArray vocabName = QFile::encodeName(vocab);
        SherpaOnnxOnlinePunctuationConfig config{};
        config.model = {modelName.constData(), vocabName.constData(), 1, 0, "cpu"};
        m_online = m_library->createOnlinePunctuation(&config);
        if (!m_online)
            unreadable(modelPath);
        return;
    }
    const QString model =
        existing(modelPath, {QStringLiteral("model.int8.onnx"), QStringLiteral("model.onnx")});
    const auto metadata =
        checkedMetadata(modelPath, model, {"vocab_size", "tokens", "punctuations", "unk_symbol"});
    // And it exits when the two disagree.
    if (metadata.value("tokens").split('|').size() != metadata.value("vocab_size").toInt())
        damaged(modelPath, QFileInfo(model).fileName());
    const QByteArray modelName = QFile::encodeName(model);
    SherpaOnnxOfflinePunctuationConfig config{};
    config.model = {modelName.constData(), 1, 0, "cpu"};
    m_offline = m_library->createOfflinePunctuation(&config);
    if (!m_offline)
        unreadable(modelPath);
}

SherpaOnnxPunctuator::~SherpaOnnxPunctuator()
{
    if (m_online)
        m_library->destroyOnlinePunctuation(m_online);
    if (m_offline)
        m_library->destroyOfflinePunctuation(m_offline);
}

QString SherpaOnnxPunctuator::punctuate(const QString& text)
{
    const QByteArray utf8 = text.trimmed().toUtf8();
    if (utf8.isEmpty())
        return {};
    const char* punctuated = m_online ? m_library->onlinePunctuate(m_online, utf8.constData())
                                      : m_library->offlinePunctuate(m_offline, utf8.constData());
    if (!punctuated)
        return text;
    QString result = QString::fromUtf8(punctuated);
    if (m_online)
        m_library->freeOnlinePunctuated(punctuated);
    else
        m_library->freeOfflinePunctuated(punctuated);
    return result;
}
