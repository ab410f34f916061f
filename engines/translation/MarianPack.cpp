#include "engines/translation/MarianPack.h"

#include <QFileInfo>

namespace MarianPack {

QString folderName(const QString& sourceLanguage, const QString& targetLanguage)
{
    return QStringLiteral("opus-mt-%1-%2").arg(sourceLanguage, targetLanguage);
}

QStringList missingFiles(const QString& folder)
{
    QStringList missing;
    for (const char* name : {encoder, decoder, sourceTokenizer, targetTokenizer, vocabulary})
        if (!QFileInfo(folder + QLatin1Char('/') + QLatin1String(name)).isFile())
            missing << QLatin1String(name);
    return missing;
}

} // namespace MarianPack
