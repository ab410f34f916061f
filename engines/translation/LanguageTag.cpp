#include "engines/translation/LanguageTag.h"

#include <unicode/locid.h>

#include <string>

namespace LanguageTag {

static bool readable(const QString& identifier, icu::Locale& locale)
{
    UErrorCode status = U_ZERO_ERROR;
    locale = icu::Locale::forLanguageTag(identifier.toStdString(), status);
    if (U_FAILURE(status) || locale.isBogus() || std::string(locale.getLanguage()).empty())
        return false;
    locale.addLikelySubtags(status);
    return U_SUCCESS(status);
}

QString maximal(const QString& identifier)
{
    icu::Locale locale;
    if (!readable(identifier, locale))
        return identifier;
    UErrorCode status = U_ZERO_ERROR;
    const std::string tag = locale.toLanguageTag<std::string>(status);
    return U_SUCCESS(status) ? QString::fromStdString(tag) : identifier;
}

QString language(const QString& identifier)
{
    icu::Locale locale;
    return readable(identifier, locale) ? QString::fromLatin1(locale.getLanguage()) : QString();
}

QString script(const QString& identifier)
{
    icu::Locale locale;
    return readable(identifier, locale) ? QString::fromLatin1(locale.getScript()) : QString();
}

QString region(const QString& identifier)
{
    icu::Locale locale;
    return readable(identifier, locale) ? QString::fromLatin1(locale.getCountry()) : QString();
}

} // namespace LanguageTag
