#include "text/DisplayMode.h"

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
        return QStringLiteral("仅原文");
    case translationOnly:
        return QStringLiteral("仅译文");
    case bilingual:
        return QStringLiteral("双语对照");
    }
    return {};
}

} // namespace DisplayMode
