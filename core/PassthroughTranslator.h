#pragma once

#include "core/Translator.h"

// Stands in when the real translator cannot be prepared: translates nothing.
class PassthroughTranslator : public Translator
{
public:
    QCoro::Task<> prepare() override;
    QCoro::Task<QString> translate(QString text, QStringList context) override;
};
