#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QStringView>

#include <optional>

// Which texts the caption panel shows. Registered for QML as an uncreatable
// namespace, so views write DisplayMode.bilingual.
namespace DisplayMode {
Q_NAMESPACE

enum Value
{
    sourceOnly,
    translationOnly,
    bilingual
};
Q_ENUM_NS(Value)

// All cases in display order.
QList<Value> allCases();
// The stored form: "sourceOnly", "translationOnly", "bilingual".
QString rawValue(Value mode);
// Empty for a string that is no raw value (matching is case-sensitive).
std::optional<Value> fromRawValue(QStringView raw);
// "仅原文", "仅译文", "双语对照".
QString title(Value mode);

} // namespace DisplayMode
