#include "text/TranscriptFile.h"

#include "text/SessionArchive.h"

#include <optional>

TranscriptFile::TranscriptFile(QDateTime startedAt) : m_startedAt(std::move(startedAt)) {}

bool TranscriptFile::save(const QString& markdown, QString* error)
{
    const std::optional<QString> folder = SessionArchive::makeFolder(error);
    if (!folder)
        return false;
    if (m_path.isEmpty()) {
        // Writes are synchronous, so one left over from a crash is the only kind there is.
        SessionArchive::removeUnfinishedWrites(*folder);
        m_path = SessionArchive::unusedPath(*folder, m_startedAt);
    }
    return SessionArchive::writeAtomically(m_path, markdown, error);
}
