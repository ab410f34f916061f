#include "text/AppSettings.h"

#include "core/Log.h"
#include "text/SupportedLanguages.h"

#include <QFile>
#include <QVariantMap>

#include <cmath>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

// The store keeps text (values read back from the file are strings, values
// still cached in this process keep their type), so every reader parses the
// text form and treats what does not parse as missing.

std::optional<QString> asString(const QVariant& value)
{
    if (value.typeId() == QMetaType::QString)
        return value.toString();
    return std::nullopt;
}

std::optional<double> asDouble(const QVariant& value)
{
    if (value.typeId() == QMetaType::QStringList)
        return std::nullopt;
    bool ok = false;
    const double number = value.toString().toDouble(&ok);
    if (!ok || !std::isfinite(number))
        return std::nullopt;
    return number;
}

std::optional<int> asInt(const QVariant& value)
{
    if (value.typeId() == QMetaType::QStringList)
        return std::nullopt;
    bool ok = false;
    const int number = value.toString().toInt(&ok);
    if (!ok)
        return std::nullopt;
    return number;
}

std::optional<bool> asBool(const QVariant& value)
{
    if (value.typeId() != QMetaType::QString && value.typeId() != QMetaType::Bool)
        return std::nullopt;
    const QString text = value.toString();
    if (text == "true"_L1)
        return true;
    if (text == "false"_L1)
        return false;
    return std::nullopt;
}

// A list of one string is written as that plain string.
std::optional<QStringList> asStringList(const QVariant& value)
{
    if (value.typeId() == QMetaType::QStringList)
        return value.toStringList();
    if (value.typeId() == QMetaType::QString)
        return value.toString().isEmpty() ? QStringList{} : QStringList{value.toString()};
    return std::nullopt;
}

} // namespace

AppSettings::AppSettings(QObject* parent)
    : QObject(parent),
      m_store(std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
                                          u"brisel"_s, u"Tolkara"_s))
{
    load();
}

AppSettings::AppSettings(const QString& fileName, QObject* parent)
    : QObject(parent), m_store(std::make_unique<QSettings>(fileName, QSettings::NativeFormat))
{
    load();
}

AppSettings::~AppSettings() = default;

AppSettings& AppSettings::shared()
{
    // Lives until the process ends; every write is already on disk.
    static AppSettings* const instance = new AppSettings;
    return *instance;
}

QString AppSettings::fileName() const
{
    return m_store->fileName();
}

void AppSettings::load()
{
    if (m_store->status() != QSettings::NoError) {
        m_unreadable = true;
        Log::error(Log::ui(), "设置文件无法读取，使用默认设置: %s", fileName());
        return;
    }
    const QSettings& s = *m_store;
    m_sourceLanguage = asString(s.value("sourceLanguage")).value_or(m_sourceLanguage);
    m_targetLanguage = asString(s.value("targetLanguage")).value_or(m_targetLanguage);
    if (const auto raw = asString(s.value("displayMode")))
        m_displayMode = DisplayMode::fromRawValue(*raw).value_or(m_displayMode);
    m_fontSize = asDouble(s.value("fontSize")).value_or(m_fontSize);
    m_opacity = asDouble(s.value("opacity")).value_or(m_opacity);
    m_visibleLines = asInt(s.value("visibleLines")).value_or(m_visibleLines);
    m_clickThrough = asBool(s.value("clickThrough")).value_or(m_clickThrough);
    m_pinQuestion = asBool(s.value("pinQuestion")).value_or(m_pinQuestion);
    m_revealPace = std::clamp(asDouble(s.value("revealPace")).value_or(m_revealPace), minRevealPace,
                              maxRevealPace);
    m_hideFromScreenSharing =
        asBool(s.value("hideFromScreenSharing")).value_or(m_hideFromScreenSharing);
    m_glossary = asStringList(s.value("glossary")).value_or(m_glossary);
    m_saveTranscripts = asBool(s.value("saveTranscripts")).value_or(m_saveTranscripts);
}

template <typename T>
void AppSettings::assign(T& field, const T& value, const char* key, const QVariant& stored,
                         void (AppSettings::*changed)())
{
    const bool differs = !(field == value);
    field = value;
    store(key, stored);
    if (differs)
        emit(this->*changed)();
}

void AppSettings::store(const char* key, const QVariant& value)
{
    if (m_unreadable)
        setUnreadableFileAside();
    m_store->setValue(QLatin1StringView(key), value);
    m_store->sync();
    if (m_store->status() != QSettings::NoError)
        Log::error(Log::ui(), "设置无法保存到 %s", fileName());
}

// The first write replaces the file; what it held is kept beside it.
void AppSettings::setUnreadableFileAside()
{
    m_unreadable = false;
    const QString path = fileName();
    const QString copy = path + u".unreadable"_s;
    QFile::remove(copy);
    if (QFile::rename(path, copy))
        Log::info(Log::ui(), "无法读取的设置文件已另存为 %s", copy);
    else
        Log::error(Log::ui(), "无法读取的设置文件无法另存为 %s", copy);
    m_store = std::make_unique<QSettings>(path, QSettings::NativeFormat);
}

void AppSettings::setSourceLanguage(const QString& value)
{
    assign(m_sourceLanguage, value, "sourceLanguage", value, &AppSettings::sourceLanguageChanged);
}

void AppSettings::setTargetLanguage(const QString& value)
{
    assign(m_targetLanguage, value, "targetLanguage", value, &AppSettings::targetLanguageChanged);
}

void AppSettings::setDisplayMode(DisplayMode::Value value)
{
    assign(m_displayMode, value, "displayMode", DisplayMode::rawValue(value),
           &AppSettings::displayModeChanged);
}

void AppSettings::setFontSize(double value)
{
    assign(m_fontSize, value, "fontSize", value, &AppSettings::fontSizeChanged);
}

void AppSettings::setOpacity(double value)
{
    assign(m_opacity, value, "opacity", value, &AppSettings::opacityChanged);
}

void AppSettings::setVisibleLines(int value)
{
    assign(m_visibleLines, value, "visibleLines", value, &AppSettings::visibleLinesChanged);
}

void AppSettings::setClickThrough(bool value)
{
    assign(m_clickThrough, value, "clickThrough", value, &AppSettings::clickThroughChanged);
}

void AppSettings::setPinQuestion(bool value)
{
    assign(m_pinQuestion, value, "pinQuestion", value, &AppSettings::pinQuestionChanged);
}

void AppSettings::setRevealPace(double value)
{
    assign(m_revealPace, value, "revealPace", value, &AppSettings::revealPaceChanged);
}

void AppSettings::setHideFromScreenSharing(bool value)
{
    assign(m_hideFromScreenSharing, value, "hideFromScreenSharing", value,
           &AppSettings::hideFromScreenSharingChanged);
}

void AppSettings::setGlossary(const QStringList& value)
{
    assign(m_glossary, value, "glossary", value, &AppSettings::glossaryChanged);
}

void AppSettings::setSaveTranscripts(bool value)
{
    assign(m_saveTranscripts, value, "saveTranscripts", value,
           &AppSettings::saveTranscriptsChanged);
}

QVariantList AppSettings::sourceLanguageOptions() const
{
    return SupportedLanguages::toVariantList(SupportedLanguages::sources());
}

QVariantList AppSettings::targetLanguageOptions() const
{
    return SupportedLanguages::toVariantList(SupportedLanguages::targets());
}

QVariantList AppSettings::displayModeOptions() const
{
    QVariantList list;
    for (DisplayMode::Value mode : DisplayMode::allCases())
        list.append(QVariantMap{{u"value"_s, int(mode)},
                                {u"id"_s, DisplayMode::rawValue(mode)},
                                {u"label"_s, DisplayMode::title(mode)}});
    return list;
}

QString AppSettings::displayModeTitle(DisplayMode::Value mode) const
{
    return DisplayMode::title(mode);
}

QString AppSettings::sourceLanguageLabel(const QString& id) const
{
    return SupportedLanguages::label(SupportedLanguages::sources(), id);
}

QString AppSettings::targetLanguageLabel(const QString& id) const
{
    return SupportedLanguages::label(SupportedLanguages::targets(), id);
}
