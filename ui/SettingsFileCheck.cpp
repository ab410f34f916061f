#include "ui/SettingsFileCheck.h"

#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>

bool SettingsFileCheck::isReadable(const QString& path)
{
    if (!QFileInfo(path).exists())
        return true;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QTemporaryDir dir;
    if (!dir.isValid())
        return false;
    const QString copy = dir.filePath(QStringLiteral("check.conf"));
    {
        QFile out(copy);
        if (!out.open(QIODevice::WriteOnly) || out.write(file.readAll()) < 0)
            return false;
    }
    return QSettings(copy, QSettings::IniFormat).status() == QSettings::NoError;
}
