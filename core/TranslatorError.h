#pragma once

#include "core/TolkaraError.h"

class TranslatorError : public TolkaraError
{
public:
    enum class Case
    {
        UnsupportedPair,
        LanguagePackNotInstalled,
        CannotRequestDownload,
        NotPrepared
    };

    static TranslatorError unsupportedPair(QString source, QString target);
    static TranslatorError languagePackNotInstalled(QString source, QString target);
    static TranslatorError cannotRequestDownload();
    static TranslatorError notPrepared();

    Case errorCase() const { return m_case; }
    QString description() const override;
    std::optional<QString> recoverySuggestion() const override;

private:
    TranslatorError(Case errorCase, QString source = {}, QString target = {})
        : m_case(errorCase), m_source(std::move(source)), m_target(std::move(target))
    {}

    Case m_case;
    QString m_source;
    QString m_target;
};
