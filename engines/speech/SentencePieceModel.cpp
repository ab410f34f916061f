#include "engines/speech/SentencePieceModel.h"

#include "engines/speech/ProtobufReader.h"

#include <QFile>

namespace {

// sentencepiece_model.proto: ModelProto.pieces, and a piece's text and score.
constexpr std::uint64_t piecesField = 1;
constexpr std::uint64_t pieceField = 1;
constexpr std::uint64_t scoreField = 2;

} // namespace

namespace SentencePieceModel {

std::optional<QByteArray> vocabulary(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray data = file.readAll();
    const auto* begin = reinterpret_cast<const uchar*>(data.constData());
    ProtobufReader model(begin, begin + data.size());
    QByteArray vocabulary;
    while (!model.atEnd()) {
        std::uint64_t number = 0;
        ProtobufReader entry(nullptr, nullptr);
        if (!model.field(number, entry))
            return std::nullopt;
        if (number != piecesField)
            continue;
        QString piece;
        float score = 0;
        while (!entry.atEnd()) {
            ProtobufReader bytes(nullptr, nullptr);
            if (!entry.field(number, bytes))
                return std::nullopt;
            if (number == pieceField)
                piece = bytes.text();
            else if (number == scoreField && !bytes.float32(score))
                return std::nullopt;
        }
        if (piece.isEmpty() || piece.contains('\t') || piece.contains('\n'))
            return std::nullopt;
        vocabulary += piece.toUtf8() + '\t' + QByteArray::number(score) + '\n';
    }
    if (vocabulary.isEmpty())
        return std::nullopt;
    return vocabulary;
}

} // namespace SentencePieceModel
