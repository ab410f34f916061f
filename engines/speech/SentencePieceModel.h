#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// A SentencePiece model file (bpe.model), read for its pieces only.
namespace SentencePieceModel {

// The model's vocabulary in SentencePiece's .vocab form ("piece\tscore" a
// line, in order), as sherpa-onnx takes it to cut hot words into pieces;
// none when the file is missing or no such model.
std::optional<QByteArray> vocabulary(const QString& path);

} // namespace SentencePieceModel
