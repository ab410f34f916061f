#include "engines/speech/SpeechService.h"

#include "engines/assets/ModelStore.h"
#include "engines/speech/PocketSphinxEngine.h"
#include "engines/speech/VoskLibrary.h"

#include <QCoreApplication>

namespace {

const QString pocketSphinxLocale = QStringLiteral("en-US");

QString primaryLanguage(const QString& locale)
{
    return locale.section(QLatin1Char('-'), 0, 0).toLower();
}

} // namespace

SpeechService SpeechService::system()
{
    const QString here = QCoreApplication::applicationDirPath();
    return SpeechService(
        Config{&ModelStore::shared(),
               QStringLiteral(TOLKARA_POCKETSPHINX_MODEL),
               {here + QStringLiteral("/libvosk.so"),
                here + QStringLiteral("/../") + QStringLiteral(TOLKARA_PRIVATE_LIBDIR) +
                    QStringLiteral("/libvosk.so"),
                QStringLiteral(TOLKARA_BUILD_VOSK_LIBRARY)}});
}

SpeechService::SpeechService(Config config) : m_config(std::move(config)) {}

std::shared_ptr<const VoskLibrary> SpeechService::voskLibrary() const
{
    return VoskLibrary::load(m_config.voskLibraryCandidates);
}

bool SpeechService::isVoskLoadable() const
{
    return voskLibrary() != nullptr;
}

bool SpeechService::isPocketSphinxInstalled() const
{
    return !m_config.pocketSphinxModelPath.isEmpty() &&
           PocketSphinxEngine::hasModel(m_config.pocketSphinxModelPath);
}

bool SpeechService::isAvailable() const
{
    return isVoskLoadable() || isPocketSphinxInstalled();
}

QList<ModelPack> SpeechService::voskPacks() const
{
    if (!m_config.store || !isVoskLoadable())
        return {};
    return m_config.store->catalogue().find(QStringLiteral("speech"), QStringLiteral("vosk"));
}

QStringList SpeechService::offeredLocales() const
{
    QStringList locales;
    for (const ModelPack& pack : voskPacks())
        for (const QString& language : pack.languages)
            if (!locales.contains(language))
                locales << language;
    if (isPocketSphinxInstalled() && !locales.contains(pocketSphinxLocale))
        locales << pocketSphinxLocale;
    return locales;
}

std::optional<QString> SpeechService::supportedLocale(const QString& requested) const
{
    const QString wanted = QString(requested).replace(QLatin1Char('_'), QLatin1Char('-'));
    const QStringList offered = offeredLocales();
    for (const QString& locale : offered)
        if (locale.compare(wanted, Qt::CaseInsensitive) == 0)
            return locale;
    for (const QString& locale : offered)
        if (!wanted.isEmpty() && primaryLanguage(locale) == primaryLanguage(wanted))
            return locale;
    return std::nullopt;
}

QStringList SpeechService::installedLocales() const
{
    QStringList locales;
    for (const ModelPack& pack : voskPacks())
        if (m_config.store->isInstalled(pack.id))
            locales << pack.languages;
    if (isPocketSphinxInstalled())
        locales << pocketSphinxLocale;
    locales.removeDuplicates();
    return locales;
}

std::optional<ModelPack> SpeechService::voskPack(const QString& locale) const
{
    for (const ModelPack& pack : voskPacks())
        if (pack.languages.contains(locale))
            return pack;
    return std::nullopt;
}

bool SpeechService::pocketSphinxCovers(const QString& locale) const
{
    return locale == pocketSphinxLocale && isPocketSphinxInstalled();
}
