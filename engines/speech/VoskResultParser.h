#pragma once

#include "engines/speech/SpeechEngine.h"

#include <QByteArray>

#include <optional>

// Vosk answers in JSON: {"partial": "..."} while speech goes on and
// {"text": "..."} at an end point. An empty text is no result.
namespace VoskResultParser {

std::optional<SpeechResult> partial(const QByteArray& json);
std::optional<SpeechResult> final(const QByteArray& json);

} // namespace VoskResultParser
