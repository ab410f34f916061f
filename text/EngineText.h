#pragma once

#include <QString>
#include <QStringView>

// The text recognizers and translators hand over, made plain where each
// engine spaces it its own way (Vosk puts spaces between Chinese words,
// Apertium leaves doubled blanks, SentencePiece marks words with «▁»), so
// that captions, the clipboard and saved transcripts see one form.
namespace EngineText {

// Every run of white space (line breaks included) becomes one space, none is
// left at the ends, and none between two CJK characters. A space where CJK
// meets anything else stays («用 Python 写»).
QString recognized(QStringView text);
// As recognized, with SentencePiece's word mark «▁» read as a space first.
QString translated(QStringView text);

} // namespace EngineText
