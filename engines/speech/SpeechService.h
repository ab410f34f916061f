#pragma once

#include "engines/assets/ModelPack.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class ModelStore;
class VoskLibrary;

// What the machine offers for recognition: the engines that can be loaded,
// the languages they cover and the models already installed.
class SpeechService
{
public:
    struct Config
    {
        // Vosk packs come from here; null: no Vosk models.
        ModelStore* store = nullptr;
        // PocketSphinx's US English model folder; empty: no PocketSphinx.
        QString pocketSphinxModelPath;
        // Where to look for libvosk.so, in order.
        QStringList voskLibraryCandidates;
    };

    // The machine's engines with the shared model store.
    static SpeechService system();
    explicit SpeechService(Config config);

    const Config& config() const { return m_config; }

    bool isVoskLoadable() const;
    bool isPocketSphinxInstalled() const;
    // At least one engine can be loaded.
    bool isAvailable() const;
    // The model locale for the language of a BCP-47 identifier («en-GB» → «en-US»,
    // «fr-CA» → «fr-FR»), or none when no engine offers it.
    std::optional<QString> supportedLocale(const QString& requested) const;
    // Locales with an installed model.
    QStringList installedLocales() const;

    // None when libvosk.so cannot be loaded.
    std::shared_ptr<const VoskLibrary> voskLibrary() const;
    // The catalogue's Vosk pack for a model locale.
    std::optional<ModelPack> voskPack(const QString& locale) const;
    bool pocketSphinxCovers(const QString& locale) const;

private:
    QList<ModelPack> voskPacks() const;
    QStringList offeredLocales() const;

    Config m_config;
};
