#pragma once

#include <QString>
#include <QStringList>

// The engine calls of a test in the order they happened, shared by the test
// engines of one fixture («capture.stop», «transcriber.finish», ...).
class CallLog
{
public:
    void record(const QString& call) { m_calls.append(call); }
    const QStringList& calls() const { return m_calls; }
    // The recorded calls from index `from` on that are among names, in order.
    QStringList filtered(const QStringList& names, qsizetype from = 0) const;

private:
    QStringList m_calls;
};
