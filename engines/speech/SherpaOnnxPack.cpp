#include "engines/speech/SherpaOnnxPack.h"

#include "core/TolkaraError.h"
#include "engines/speech/OnnxModelFile.h"
#include "engines/speech/SentencePieceModel.h"
#include "text/Graphemes.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QHash>

#include <algorithm>

namespace {

// The metadata each encoder kind of sherpa-onnx reads; it exits the process
// when one is missing.
const QHash<QString, QStringList>& encoderMetadata()
{
    static const QHash<QString, QStringList> keys{
        {"lstm", {"num_encoder_layers", "T", "decode_chunk_len", "rnn_hidden_size", "d_model"}},
        {"zipformer",
         {"encoder_dims", "attention_dims", "num_encoder_layers", "cnn_module_kernels",
          "left_context_len", "T", "decode_chunk_len"}},
        {"zipformer2",
         {"encoder_dims", "query_head_dims", "value_head_dims", "num_heads",
          "num_encoder_layers", "cnn_module_kernels", "left_context_len", "T",
          "decode_chunk_len"}},
        {"conformer",
         {"num_encoder_layers", "T", "decode_chunk_len", "left_context", "encoder_dim",
          "pad_length", "cnn_module_kernel"}},
        {"ebranchformer",
         {"decode_chunk_len", "T", "num_hidden_layers", "hidden_size", "intermediate_size",
          "csgu_kernel_size", "merge_conv_kernel", "left_context_len", "num_heads", "head_dim"}},
    };
    return keys;
}

[[noreturn]] void missing(const QString& folder, const QString& file)
{
    throw PlatformError(
        QCoreApplication::translate("SherpaOnnxEngine", "「%1」不是 sherpa-onnx 流式模型（缺少 %2）。")
            .arg(folder, file));
}

[[noreturn]] void damaged(const QString& folder, const QString& file)
{
    throw PlatformError(
        QCoreApplication::translate("SherpaOnnxEngine", "sherpa-onnx 模型「%1」中的 %2 已损坏。")
            .arg(folder, file));
}

// encoder*.onnx and the like; the int8 one where both are there.
QString findGraph(const QDir& dir, const QString& role)
{
    const QStringList names =
        dir.entryList({role + QStringLiteral("*.onnx")}, QDir::Files, QDir::Name);
    for (const QString& name : names)
        if (name.endsWith(QStringLiteral(".int8.onnx")))
            return dir.filePath(name);
    if (names.isEmpty())
        missing(dir.path(), role + QStringLiteral("*.onnx"));
    return dir.filePath(names.first());
}

QHash<QString, QString> checkGraph(const QString& folder, const QString& path,
                                   const QStringList& keys)
{
    const auto metadata = OnnxModelFile::metadata(path);
    if (!metadata)
        damaged(folder, QFileInfo(path).fileName());
    for (const QString& key : keys)
        if (!metadata->contains(key))
            damaged(folder, QFileInfo(path).fileName());
    return *metadata;
}

// The chunk length, in seconds.
double checkEncoder(const QString& folder, const QString& path)
{
    const auto metadata = OnnxModelFile::metadata(path);
    const auto keys = encoderMetadata().find(metadata ? metadata->value("model_type") : QString());
    if (keys == encoderMetadata().end())
        damaged(folder, QFileInfo(path).fileName());
    checkGraph(folder, path, *keys);
    bool number = false;
    const int frames = metadata->value("T").toInt(&number);
    if (!number || frames <= 0)
        damaged(folder, QFileInfo(path).fileName());
    return frames * 0.01;
}

// "symbol id" lines, as sherpa-onnx reads them (a line with only an id is
// the space symbol); anything else makes it exit. One for every id the
// decoder can give: it aborts on an id it cannot spell (ids beyond those
// are never given).
QStringList readSymbols(const QString& folder, const QString& path, qulonglong vocabularySize)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        missing(folder, QStringLiteral("tokens.txt"));
    QStringList symbols;
    QSet<QString> seen;
    QSet<qulonglong> ids;
    for (const QByteArray& line : file.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (line.trimmed().isEmpty())
            continue;
        bool number = false;
        const qulonglong id = fields.last().toULongLong(&number);
        const QString symbol = fields.size() == 2 ? QString::fromUtf8(fields.first()) : " ";
        if (fields.size() > 2 || !number || seen.contains(symbol) || ids.contains(id))
            damaged(folder, QStringLiteral("tokens.txt"));
        seen.insert(symbol);
        ids.insert(id);
        symbols << symbol;
    }
    const auto given = std::count_if(ids.begin(), ids.end(),
                                     [&](qulonglong id) { return id < vocabularySize; });
    if (vocabularySize == 0 || qulonglong(given) != vocabularySize)
        damaged(folder, QStringLiteral("tokens.txt"));
    return symbols;
}

const QChar wordStart(0x2581); // SentencePiece's "▁"

} // namespace

SherpaOnnxPack SherpaOnnxPack::open(const QString& folder)
{
    const QDir dir(folder);
    SherpaOnnxPack pack;
    pack.encoder = findGraph(dir, QStringLiteral("encoder"));
    pack.decoder = findGraph(dir, QStringLiteral("decoder"));
    pack.joiner = findGraph(dir, QStringLiteral("joiner"));
    pack.tokens = dir.filePath(QStringLiteral("tokens.txt"));
    if (!QFile::exists(pack.tokens))
        missing(folder, QStringLiteral("tokens.txt"));
    pack.chunkSeconds = checkEncoder(folder, pack.encoder);
    bool number = false;
    const qulonglong vocabularySize =
        checkGraph(folder, pack.decoder, {"vocab_size", "context_size"})
            .value("vocab_size")
            .toULongLong(&number);
    if (!number)
        damaged(folder, QFileInfo(pack.decoder).fileName());
    checkGraph(folder, pack.joiner, {});

    bool hasCjk = false, hasPieces = false, hasLower = false;
    for (const QString& symbol : readSymbols(folder, pack.tokens, vocabularySize)) {
        pack.m_symbols.insert(symbol);
        if (symbol.startsWith('<') && symbol.endsWith('>'))
            continue;
        for (const QString& character : Graphemes::characters(symbol)) {
            if (Graphemes::isCjk(character)) {
                hasCjk = true;
                continue;
            }
            if (character.front() == wordStart)
                continue;
            hasPieces |= character.front().isLetter();
            hasLower |= character.front().isLower();
            pack.m_pieceCharacters.insert(character.front());
        }
    }
    pack.m_upperCase = hasPieces && !hasLower;
    const QString vocab = dir.filePath(QStringLiteral("bpe.vocab"));
    if (QFile::exists(vocab))
        pack.bpeVocab = vocab;
    else
        pack.derivedVocabulary =
            SentencePieceModel::vocabulary(dir.filePath(QStringLiteral("bpe.model"))).value_or(QByteArray());
    // Word pieces are cut with bpe.vocab; without it only CJK characters can be hot words.
    if (hasPieces && (!pack.bpeVocab.isEmpty() || !pack.derivedVocabulary.isEmpty()))
        pack.modelingUnit = hasCjk ? QStringLiteral("cjkchar+bpe") : QStringLiteral("bpe");
    else if (hasCjk)
        pack.modelingUnit = QStringLiteral("cjkchar");
    if (!pack.modelingUnit.contains(QStringLiteral("bpe")))
        pack.m_pieceCharacters.clear();
    return pack;
}

QByteArray SherpaOnnxPack::hotWords(const QStringList& glossary) const
{
    QStringList lines;
    for (const QString& term : glossary) {
        // "/" and line breaks separate hot words; a word starting with ":" would
        // be read as a score, and the library fails on one that is no number.
        QString line = QString(term).replace('/', ' ').simplified();
        if (m_upperCase)
            line = Graphemes::uppercased(line);
        bool spelled = !line.isEmpty() && !modelingUnit.isEmpty();
        for (const QString& character : Graphemes::characters(line)) {
            if (character == QStringLiteral(" "))
                continue;
            spelled &= character != QStringLiteral(":");
            spelled &= Graphemes::isCjk(character) ? m_symbols.contains(character)
                                                   : character.size() == 1 &&
                                                         m_pieceCharacters.contains(character.front());
        }
        if (spelled && !lines.contains(line))
            lines << line;
    }
    return lines.join('\n').toUtf8();
}
