#include "speech/SpeechService.h"

SpeechService SpeechService::system()
{
    return SpeechService(Config{});
}

SpeechService::SpeechService(Config config) : m_config(std::move(config)) {}

bool SpeechService::isVoskLoadable() const
{
    return false;
}

bool SpeechService::isPocketSphinxInstalled() const
{
    return false;
}

bool SpeechService::isAvailable() const
{
    return isVoskLoadable() || isPocketSphinxInstalled();
}

std::optional<QString> SpeechService::supportedLocale(const QString&) const
{
    return std::nullopt;
}

QStringList SpeechService::installedLocales() const
{
    return {};
}
