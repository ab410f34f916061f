#include "tests/session/testengines/CallLog.h"

QStringList CallLog::filtered(const QStringList& names, qsizetype from) const
{
    QStringList kept;
    for (const QString& call : m_calls.mid(from))
        if (names.contains(call))
            kept.append(call);
    return kept;
}
