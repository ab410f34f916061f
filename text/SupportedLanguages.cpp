#include "text/SupportedLanguages.h"

#include <QVariantMap>

using namespace Qt::StringLiterals;

namespace SupportedLanguages {

const QList<Language>& sources()
{
    static const QList<Language> table{
        {u"en-US"_s, u"英语（美国）"_s}, {u"en-GB"_s, u"英语（英国）"_s},
        {u"fr-FR"_s, u"法语（法国）"_s}, {u"fr-CA"_s, u"法语（加拿大）"_s},
        {u"de-DE"_s, u"德语"_s},         {u"es-ES"_s, u"西班牙语"_s},
        {u"ja-JP"_s, u"日语"_s},         {u"zh-CN"_s, u"中文（普通话）"_s},
    };
    return table;
}

const QList<Language>& targets()
{
    static const QList<Language> table{
        {u"zh-Hans"_s, u"简体中文"_s},
        {u"zh-Hant"_s, u"繁体中文"_s},
        {u"en-US"_s, u"英语"_s},
        {u"fr-FR"_s, u"法语"_s},
    };
    return table;
}

QString label(const QList<Language>& table, const QString& id)
{
    for (const Language& language : table)
        if (language.id == id)
            return language.label;
    return id;
}

QVariantList toVariantList(const QList<Language>& table)
{
    QVariantList list;
    for (const Language& language : table)
        list.append(QVariantMap{{u"id"_s, language.id}, {u"label"_s, language.label}});
    return list;
}

} // namespace SupportedLanguages
