#include "engines/translation/TranslationRoute.h"

#include "engines/assets/ModelStore.h"
#include "engines/translation/ApertiumMode.h"
#include "engines/translation/LanguageTag.h"
#include "engines/translation/MarianPack.h"

#include <QFileInfo>

#include <algorithm>

namespace {

using Steps = std::vector<TranslationStep>;
const QString english = QStringLiteral("en");
const QString chinese = QStringLiteral("zh");

// Debian's Apertium pairs; French and English meet through Spanish.
QStringList apertiumModes(const QString& from, const QString& to, const QString& targetRegion)
{
    const QString spanishToEnglish = targetRegion == QLatin1String("GB")
                                         ? QStringLiteral("spa-eng")
                                         : QStringLiteral("spa-eng_US");
    const QString pair = from + QLatin1Char('>') + to;
    if (pair == QLatin1String("es>en"))
        return {spanishToEnglish};
    if (pair == QLatin1String("es>fr"))
        return {QStringLiteral("es-fr")};
    if (pair == QLatin1String("fr>en"))
        return {QStringLiteral("fr-es"), spanishToEnglish};
    if (pair == QLatin1String("en>fr"))
        return {QStringLiteral("eng-spa"), QStringLiteral("es-fr")};
    if (pair == QLatin1String("en>es"))
        return {QStringLiteral("eng-spa")};
    if (pair == QLatin1String("fr>es"))
        return {QStringLiteral("fr-es")};
    return {};
}

struct Leg
{
    QString from;
    QString to;
    QString targetRegion;
};

// The ways one leg can go: Apertium first (it comes with the system), then
// a Marian pack from the catalogue or put in by hand.
std::vector<TranslationStep> legOptions(const Leg& leg, const ModelStore& store)
{
    std::vector<TranslationStep> options;
    const QStringList modes = apertiumModes(leg.from, leg.to, leg.targetRegion);
    if (!modes.isEmpty() && std::all_of(modes.begin(), modes.end(), ApertiumMode::isInstalled))
        options.push_back({TranslationStep::Engine::Apertium, modes, {}, {}, {}});
    // Multilingual Chinese packs pick the simplified script by this token.
    const QString token = leg.to == chinese ? QStringLiteral(">>cmn_Hans<<") : QString();
    for (const ModelPack& pack : store.catalogue().find(
             QStringLiteral("translation"), QStringLiteral("marian"), {leg.from, leg.to}))
        options.push_back({TranslationStep::Engine::Marian, {}, pack.id, token, {}});
    const QString byHand = MarianPack::folderName(leg.from, leg.to);
    if (!store.catalogue().pack(byHand) && TranslationRoute::isPackInstalled(store, byHand))
        options.push_back({TranslationStep::Engine::Marian, {}, byHand, token, {}});
    return options;
}

// Every way through the legs, in order of preference.
std::vector<Steps> combinations(const std::vector<Leg>& legs, const ModelStore& store)
{
    std::vector<Steps> result{{}};
    for (const Leg& leg : legs) {
        std::vector<Steps> next;
        for (const Steps& prefix : result)
            for (const TranslationStep& option : legOptions(leg, store)) {
                Steps steps = prefix;
                steps.push_back(option);
                next.push_back(std::move(steps));
            }
        result = std::move(next);
    }
    return result;
}

} // namespace

std::optional<TranslationRoute> TranslationRoute::plan(const QString& source, const QString& target,
                                                       const ModelStore& store)
{
    const QString from = LanguageTag::language(source);
    QString to = LanguageTag::language(target);
    if (from.isEmpty() || to.isEmpty())
        return std::nullopt;
    Steps tail;
    if (to == chinese && LanguageTag::script(target) == QLatin1String("Hant")) {
        tail.push_back(
            {TranslationStep::Engine::ChineseScript, {}, {}, {}, QStringLiteral("s2t.json")});
        if (from == chinese) {
            if (LanguageTag::script(source) == QLatin1String("Hant"))
                return std::nullopt;
            return TranslationRoute(std::move(tail));
        }
    }
    if (from == to)
        return std::nullopt;

    const QString region = LanguageTag::region(target);
    std::vector<Steps> candidates = combinations({{from, to, region}}, store);
    if (from != english && to != english) {
        std::vector<Steps> pivoted =
            combinations({{from, english, {}}, {english, to, region}}, store);
        candidates.insert(candidates.end(), pivoted.begin(), pivoted.end());
    }
    std::optional<TranslationRoute> downloadable;
    for (Steps& steps : candidates) {
        steps.insert(steps.end(), tail.begin(), tail.end());
        TranslationRoute route(std::move(steps));
        if (route.missingPacks(store).isEmpty())
            return route;
        if (!downloadable)
            downloadable = std::move(route);
    }
    return downloadable;
}

QStringList TranslationRoute::missingPacks(const ModelStore& store) const
{
    QStringList missing;
    for (const TranslationStep& step : m_steps)
        if (step.engine == TranslationStep::Engine::Marian && !isPackInstalled(store, step.pack))
            missing << step.pack;
    return missing;
}

bool TranslationRoute::isPackInstalled(const ModelStore& store, const QString& id)
{
    if (store.isInstalled(id) || MarianPack::missingFiles(store.packPath(id)).isEmpty())
        return true;
    // A folder put in by hand counts even when incomplete: loading it then
    // names the missing files, which says more than "unsupported".
    return !store.catalogue().pack(id) && QFileInfo(store.packPath(id)).isDir();
}
