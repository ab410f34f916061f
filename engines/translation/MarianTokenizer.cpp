#include "engines/translation/MarianTokenizer.h"

#include "core/TolkaraError.h"
#include "engines/translation/MarianPack.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <sentencepiece_processor.h>

namespace {

[[noreturn]] void unusable(const QString& why)
{
    throw PlatformError(
        QCoreApplication::translate("MarianTokenizer", "语言包的词表不可用：%1").arg(why));
}

std::unique_ptr<sentencepiece::SentencePieceProcessor> loadModel(const QString& path)
{
    auto model = std::make_unique<sentencepiece::SentencePieceProcessor>();
    const auto status = model->Load(path.toStdString());
    if (!status.ok())
        unusable(QStringLiteral("%1（%2）")
                     .arg(path.section(QLatin1Char('/'), -1),
                          QString::fromStdString(status.ToString())));
    return model;
}

} // namespace

MarianTokenizer::MarianTokenizer(const QString& folder)
{
    const QString prefix = folder + QLatin1Char('/');
    m_source = loadModel(prefix + QLatin1String(MarianPack::sourceTokenizer));
    m_target = loadModel(prefix + QLatin1String(MarianPack::targetTokenizer));

    QFile file(prefix + QLatin1String(MarianPack::vocabulary));
    if (!file.open(QIODevice::ReadOnly))
        unusable(file.errorString());
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        unusable(QCoreApplication::translate("MarianTokenizer", "vocab.json 不是 JSON 对象"));
    const QJsonObject vocabulary = document.object();
    m_pieces.resize(size_t(vocabulary.size()));
    for (auto it = vocabulary.begin(); it != vocabulary.end(); ++it) {
        const double id = it.value().toDouble(-1);
        if (!it.value().isDouble() || id < 0 || id >= double(vocabulary.size()) ||
            id != double(int64_t(id)))
            unusable(
                QCoreApplication::translate("MarianTokenizer", "「%1」的编号 %2 不在 0 到 %3 之间")
                    .arg(it.key(), it.value().toVariant().toString())
                    .arg(vocabulary.size() - 1));
        QString& slot = m_pieces[size_t(id)];
        if (!slot.isNull())
            unusable(
                QCoreApplication::translate("MarianTokenizer", "编号 %1 重复").arg(int64_t(id)));
        slot = it.key();
        m_ids.insert(it.key(), int64_t(id));
    }
    m_end = m_ids.value(QStringLiteral("</s>"), -1);
    m_pad = m_ids.value(QStringLiteral("<pad>"), -1);
    m_unknown = m_ids.value(QStringLiteral("<unk>"), -1);
    if (m_end < 0 || m_pad < 0 || m_unknown < 0)
        unusable(QCoreApplication::translate("MarianTokenizer", "缺少 </s>、<unk> 或 <pad>"));
}

MarianTokenizer::~MarianTokenizer() = default;

std::vector<int64_t> MarianTokenizer::encode(const QString& text, const QString& prefix) const
{
    std::vector<int64_t> ids;
    if (!prefix.isEmpty() && m_ids.contains(prefix))
        ids.push_back(m_ids.value(prefix));
    std::vector<std::string> pieces;
    m_source->Encode(text.toStdString(), &pieces);
    for (const std::string& piece : pieces)
        ids.push_back(m_ids.value(QString::fromStdString(piece), m_unknown));
    ids.push_back(m_end);
    return ids;
}

QString MarianTokenizer::decode(const std::vector<int64_t>& ids) const
{
    std::vector<std::string> pieces;
    for (int64_t id : ids) {
        if (id == m_end)
            break;
        if (id == m_pad || id == m_unknown || id < 0 || id >= int64_t(m_pieces.size()))
            continue;
        pieces.push_back(m_pieces[size_t(id)].toStdString());
    }
    std::string text;
    m_target->Decode(pieces, &text);
    // A piece of the vocabulary that the target model lacks (a source piece of a
    // pack with two models) comes back as written, word mark and all; read the
    // mark as a space, as Marian's own tokenizer does.
    return QString::fromStdString(text).replace(QChar(0x2581), QLatin1Char(' ')).trimmed();
}
