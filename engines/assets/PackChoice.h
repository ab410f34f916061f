#pragma once

#include "engines/assets/ModelCatalogue.h"

#include <QList>
#include <QString>

#include <optional>

// Which catalogue packs serve a recognizer locale, in the order they are
// preferred. A pack serves a locale it names exactly, or failing that one of
// the same language («en-GB» takes an «en-US» pack).
namespace PackChoice {

// Speech pack engines, best first.
inline const QStringList speechEngines = {QStringLiteral("sherpa-onnx"), QStringLiteral("vosk")};

// The catalogue's speech packs for the locale, best engine first.
QList<ModelPack> speechPacks(const ModelCatalogue& catalogue, const QString& locale);
// The catalogue's punctuation pack for the locale.
std::optional<ModelPack> punctuationPack(const ModelCatalogue& catalogue, const QString& locale);

} // namespace PackChoice
