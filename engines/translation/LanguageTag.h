#pragma once

#include <QString>

// BCP-47 language identifiers as the translator compares and names them.
namespace LanguageTag {

// Script and region filled in from likely subtags: «en-US» → «en-Latn-US»,
// «zh-Hans» → «zh-Hans-CN». An identifier that cannot be read is returned
// as it was given.
QString maximal(const QString& identifier);
// The language subtag: «en» of «en-US».
QString language(const QString& identifier);
// The script subtag of the maximal form: «Hant» of «zh-TW».
QString script(const QString& identifier);
// The region subtag of the maximal form: «GB» of «en-GB».
QString region(const QString& identifier);

} // namespace LanguageTag
