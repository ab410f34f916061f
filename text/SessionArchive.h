#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

// Writes transcripts into the application's private "Sessions" folder.
namespace SessionArchive {

// $XDG_DATA_HOME/brisel/Tolkara/Sessions, or nothing without a data folder.
std::optional<QString> directory();
// "interview-yyyy-MM-dd-HHmm.md" in local time.
QString fileName(const QDateTime& startedAt);
// Saves the transcript of the session that started at startedAt and returns
// its path, or nothing (logged) on failure. A later save of the same session
// replaces its file; another session of the same minute gets "-2", "-3", ….
std::optional<QString> save(const QString& markdown, const QDateTime& startedAt);
// Writes UTF-8 text atomically with mode 0600: the target ends up holding the
// old text or the new one, never a mix. On failure returns false and, when
// error is given, its description.
bool writeAtomically(const QString& path, const QString& text, QString* error = nullptr);

} // namespace SessionArchive
