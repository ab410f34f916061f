#pragma once

#include "engines/translation/TranslationEngine.h"

#include <QString>

// Simplified to traditional Chinese (or another OpenCC conversion), phrase
// by phrase as OpenCC's dictionaries go.
class ChineseScriptConverter : public TranslationEngine
{
public:
    // configuration: an OpenCC configuration such as «s2t.json».
    explicit ChineseScriptConverter(const QString& configuration);
    ~ChineseScriptConverter() override;

    ChineseScriptConverter(const ChineseScriptConverter&) = delete;
    ChineseScriptConverter& operator=(const ChineseScriptConverter&) = delete;

    QString translate(const QString& text) override;

private:
    void* m_converter;
};
