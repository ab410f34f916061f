#include "text/SupportedLanguages.h"

#include <QCoreApplication>
#include <QVariantMap>

using namespace Qt::StringLiterals;

namespace SupportedLanguages {

QList<Language> sources()
{
    // Built on every call, so the labels follow the installed translation.
    return {
        {u"en-US"_s, QCoreApplication::translate("SupportedLanguages", "英语（美国）")},
        {u"en-GB"_s, QCoreApplication::translate("SupportedLanguages", "英语（英国）")},
        {u"fr-FR"_s, QCoreApplication::translate("SupportedLanguages", "法语（法国）")},
        {u"fr-CA"_s, QCoreApplication::translate("SupportedLanguages", "法语（加拿大）")},
        {u"de-DE"_s, QCoreApplication::translate("SupportedLanguages", "德语")},
        {u"es-ES"_s, QCoreApplication::translate("SupportedLanguages", "西班牙语")},
        {u"ja-JP"_s, QCoreApplication::translate("SupportedLanguages", "日语")},
        {u"zh-CN"_s, QCoreApplication::translate("SupportedLanguages", "中文（普通话）")},
    };
}

QList<Language> targets()
{
    return {
        {u"zh-Hans"_s, QCoreApplication::translate("SupportedLanguages", "简体中文")},
        {u"zh-Hant"_s, QCoreApplication::translate("SupportedLanguages", "繁体中文")},
        {u"en-US"_s, QCoreApplication::translate("SupportedLanguages", "英语")},
        {u"fr-FR"_s, QCoreApplication::translate("SupportedLanguages", "法语")},
    };
}

QString label(const QList<Language>& table, const QString& id)
{
    for (const Language& language : table)
        if (language.id == id)
            return language.label;
    return id;
}

QString primaryLanguage(const QString& tag)
{
    return tag.section(QLatin1Char('-'), 0, 0).toLower();
}

QVariantList toVariantList(const QList<Language>& table)
{
    QVariantList list;
    for (const Language& language : table)
        list.append(QVariantMap{{u"id"_s, language.id}, {u"label"_s, language.label}});
    return list;
}

} // namespace SupportedLanguages
