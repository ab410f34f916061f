#include "engines/assets/PackChoice.h"

#include "text/SupportedLanguages.h"

namespace PackChoice {

namespace {

// The packs that name the locale exactly, else those of its language.
QList<ModelPack> serving(const QList<ModelPack>& packs, const QString& locale)
{
    QList<ModelPack> exact;
    QList<ModelPack> sameLanguage;
    for (const ModelPack& pack : packs) {
        bool named = false;
        bool related = false;
        for (const QString& language : pack.languages) {
            named |= language.compare(locale, Qt::CaseInsensitive) == 0;
            related |= SupportedLanguages::primaryLanguage(language) ==
                       SupportedLanguages::primaryLanguage(locale);
        }
        if (named)
            exact << pack;
        else if (related)
            sameLanguage << pack;
    }
    return exact.isEmpty() ? sameLanguage : exact;
}

} // namespace

QList<ModelPack> speechPacks(const ModelCatalogue& catalogue, const QString& locale)
{
    QList<ModelPack> packs;
    for (const QString& engine : speechEngines)
        packs << serving(catalogue.find(QStringLiteral("speech"), engine), locale);
    return packs;
}

std::optional<ModelPack> punctuationPack(const ModelCatalogue& catalogue, const QString& locale)
{
    const QList<ModelPack> packs = serving(catalogue.find(QStringLiteral("punctuation")), locale);
    if (packs.isEmpty())
        return std::nullopt;
    return packs.first();
}

} // namespace PackChoice
