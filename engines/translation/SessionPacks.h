#pragma once

#include <QString>
#include <QStringList>

class ModelStore;

// The downloadable packs a session needs, where the speech and translation
// choices meet.
namespace SessionPacks {

// For a session from source (a recognizer locale) to target: the locale's
// best speech pack, its punctuation pack, then the catalogue packs of the
// translation route, in that order; what the catalogue lacks is left out.
QStringList needed(const ModelStore& store, const QString& source, const QString& target);

} // namespace SessionPacks
