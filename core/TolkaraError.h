#pragma once

#include <QByteArray>
#include <QString>

#include <exception>
#include <optional>

// Base of every error Tolkara shows: the description is the user-visible text.
class TolkaraError : public std::exception
{
public:
    virtual QString description() const = 0;
    virtual std::optional<QString> recoverySuggestion() const { return std::nullopt; }
    const char* what() const noexcept override;

private:
    mutable QByteArray m_what;
};

// An error of a platform service or library, passed on with its own text.
class PlatformError : public TolkaraError
{
public:
    explicit PlatformError(QString description) : m_description(std::move(description)) {}
    QString description() const override { return m_description; }

private:
    QString m_description;
};

// The user-visible description of any error that travelled as an exception.
QString errorDescription(const std::exception_ptr& error);
// The recovery suggestion, where the error is one of ours and has one.
std::optional<QString> errorRecoverySuggestion(const std::exception_ptr& error);
