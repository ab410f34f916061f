#pragma once

#include <QCoroTask>
#include <QString>
#include <QStringList>

// Translates one finished sentence at a time.
class Translator
{
public:
    virtual ~Translator() = default;

    virtual QCoro::Task<> prepare() = 0;
    // context: the source texts of the most recent lines, oldest first.
    virtual QCoro::Task<QString> translate(QString text, QStringList context) = 0;
};
