#include "core/PassthroughTranslator.h"

QCoro::Task<> PassthroughTranslator::prepare()
{
    co_return;
}

QCoro::Task<QString> PassthroughTranslator::translate(QString, QStringList)
{
    co_return QString();
}
