#pragma once

#include <QLatin1StringView>
#include <QList>
#include <QString>

// What a stored setting may hold. Loading keeps values inside these limits
// and the settings window offers exactly these ranges; the languages a
// setting may name are the tables of SupportedLanguages.
namespace SettingLimits {

struct Range
{
    QLatin1StringView key;
    double minimum;
    double maximum;
    // The control's step; 0 for a continuous one.
    double step;

    double clamped(double value) const;
};

// The row of key; a key without one is a programming error.
const Range& range(QLatin1StringView key);

// Stored text longer than this is refused: no language tag, display mode or
// glossary entry comes near it, and the recognizer and translator would
// otherwise be handed whatever a broken file holds.
inline constexpr qsizetype maxTextLength = 100;
// Glossary entries past this many are dropped.
inline constexpr qsizetype maxGlossaryEntries = 500;

} // namespace SettingLimits
