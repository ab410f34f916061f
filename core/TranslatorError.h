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
    // cause: why the pack could not be installed, shown after the message.
    static TranslatorError languagePackNotInstalled(QString source, QString target,
                                                    QString cause = {});
    static TranslatorError cannotRequestDownload();
    static TranslatorError notPrepared();

    Case errorCase() const { return m_case; }
    // Why a pack could not be installed; may be empty.
    const QString& cause() const { return m_cause; }
    QString description() const override;
    std::optional<QString> recoverySuggestion() const override;

private:
    TranslatorError(Case errorCase, QString source = {}, QString target = {}, QString cause = {})
        : m_case(errorCase), m_source(std::move(source)), m_target(std::move(target)),
          m_cause(std::move(cause))
    {}

    Case m_case;
    QString m_source;
    QString m_target;
    QString m_cause;
};
