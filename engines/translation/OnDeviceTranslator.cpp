#include "translation/OnDeviceTranslator.h"

#include "contracts/TranslatorError.h"

OnDeviceTranslator::OnDeviceTranslator(QString source, QString target)
    : m_source(std::move(source)), m_target(std::move(target))
{
}

OnDeviceTranslator::~OnDeviceTranslator() = default;

QCoro::Task<> OnDeviceTranslator::prepare()
{
    throw TranslatorError::unsupportedPair(m_source, m_target);
    co_return;
}

QCoro::Task<QString> OnDeviceTranslator::translate(QString, QStringList)
{
    throw TranslatorError::notPrepared();
    co_return QString();
}

void OnDeviceTranslator::invalidate() {}

QString OnDeviceTranslator::sourceIdentifier() const
{
    return m_source;
}

QString OnDeviceTranslator::targetIdentifier() const
{
    return m_target;
}
