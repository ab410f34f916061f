#include "core/TolkaraError.h"

#include <QCoreApplication>

const char* TolkaraError::what() const noexcept
{
    if (m_what.isEmpty())
        m_what = description().toUtf8();
    return m_what.constData();
}

QString errorDescription(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const TolkaraError& e) {
        return e.description();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QCoreApplication::translate("TolkaraError", "未知错误");
    }
}

std::optional<QString> errorRecoverySuggestion(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const TolkaraError& e) {
        return e.recoverySuggestion();
    } catch (...) {
        return std::nullopt;
    }
}
