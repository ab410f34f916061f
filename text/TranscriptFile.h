#pragma once

#include <QDateTime>
#include <QString>

// One session's transcript in the private Sessions folder. The first save
// picks a name no other file has taken, so a transcript left by another
// session of the same minute is never touched; every later save replaces
// this session's own file, and only with a complete copy.
class TranscriptFile
{
public:
    explicit TranscriptFile(QDateTime startedAt);

    const QDateTime& startedAt() const { return m_startedAt; }
    // Empty until the first save has picked the name.
    const QString& path() const { return m_path; }

    // Writes the whole transcript. On failure the file keeps its last
    // complete text, and error says why.
    bool save(const QString& markdown, QString* error);

private:
    QDateTime m_startedAt;
    QString m_path;
};
