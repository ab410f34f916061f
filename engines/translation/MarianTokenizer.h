#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <vector>

namespace sentencepiece {
class SentencePieceProcessor;
}

// Text to vocabulary ids and back for a Marian pack: SentencePiece pieces
// looked up in the pack's vocabulary, the source ended by "</s>".
class MarianTokenizer
{
public:
    // Throws a PlatformError when a file is missing or unreadable, or the
    // vocabulary lacks "</s>", "<unk>" or "<pad>" or repeats an id.
    explicit MarianTokenizer(const QString& folder);
    ~MarianTokenizer();

    // prefix: a vocabulary token put first when the vocabulary has it, such
    // as the target-language token of a multilingual pack («>>cmn_Hans<<»).
    std::vector<int64_t> encode(const QString& text, const QString& prefix = {}) const;
    // Stops at the first "</s>"; leaves out the special tokens. Pieces the
    // target model does not know are spelt out, their «▁» read as a space.
    QString decode(const std::vector<int64_t>& ids) const;

    qsizetype vocabularySize() const { return m_pieces.size(); }
    int64_t endId() const { return m_end; }
    int64_t padId() const { return m_pad; }
    int64_t unknownId() const { return m_unknown; }

private:
    std::unique_ptr<sentencepiece::SentencePieceProcessor> m_source;
    std::unique_ptr<sentencepiece::SentencePieceProcessor> m_target;
    QHash<QString, int64_t> m_ids;
    std::vector<QString> m_pieces;
    int64_t m_end = -1;
    int64_t m_pad = -1;
    int64_t m_unknown = -1;
};
