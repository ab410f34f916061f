#pragma once

#include <QCoroTask>
#include <QString>
#include <QStringList>

#include <functional>

// Translates one finished sentence at a time.
class Translator
{
public:
    virtual ~Translator() = default;

    virtual QCoro::Task<> prepare() = 0;
    // context: the source texts of the most recent lines, oldest first.
    virtual QCoro::Task<QString> translate(QString text, QStringList context) = 0;

    // fraction: 0..1 of the language packs prepare() is downloading.
    using ProgressHandler = std::function<void(double fraction)>;
    // Main thread; set before prepare().
    virtual void setProgressHandler(ProgressHandler onProgress) { (void)onProgress; }
};
