#include "engines/translation/SessionPacks.h"

#include "engines/assets/ModelStore.h"
#include "engines/assets/PackChoice.h"
#include "engines/translation/TranslationRoute.h"

namespace SessionPacks {

QStringList needed(const ModelStore& store, const QString& source, const QString& target)
{
    const ModelCatalogue& catalogue = store.catalogue();
    QStringList ids;
    const QList<ModelPack> speech = PackChoice::speechPacks(catalogue, source);
    if (!speech.isEmpty())
        ids << speech.first().id;
    if (const auto punctuation = PackChoice::punctuationPack(catalogue, source))
        ids << punctuation->id;
    if (const auto route = TranslationRoute::plan(source, target, store))
        for (const TranslationStep& step : route->steps())
            if (!step.pack.isEmpty() && catalogue.pack(step.pack) && !ids.contains(step.pack))
                ids << step.pack;
    return ids;
}

} // namespace SessionPacks
