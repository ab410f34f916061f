#include "text/DisplayMode.h"

#include <QCoreApplication>

namespace DisplayMode {

QList<Value> allCases()
{
    return {sourceOnly, translationOnly, bilingual};
}

QString rawValue(Value mode)
{
    switch (mode) {
    case sourceOnly:
        return QStringLiteral("sourceOnly");
    case translationOnly:
        return QStringLiteral("translationOnly");
    case bilingual:
        return QStringLiteral("bilingual");
    }
    return {};
}

std::optional<Value> fromRawValue(QStringView raw)
{
    for (Value mode : allCases())
        if (rawValue(mode) == raw)
            return mode;
    return std::nullopt;
}

QString title(Value mode)
{
    switch (mode) {
    case sourceOnly:
        return QCoreApplication::translate("DisplayMode", "仅原文");
    case translationOnly:
        return QCoreApplication::translate("DisplayMode", "仅译文");
    case bilingual:
        return QCoreApplication::translate("DisplayMode", "双语对照");
    }
    return {};
}

} // namespace DisplayMode
