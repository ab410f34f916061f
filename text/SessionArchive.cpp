#include "text/SessionArchive.h"

#include "core/Log.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSaveFile>
#include <QStandardPaths>

#include <sys/stat.h>

#include <cerrno>

namespace SessionArchive {

namespace {

constexpr QFileDevice::Permissions privateFile = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

// Creates every missing folder of path with mode 0700.
bool makePrivateFolder(const QString& path, QString* error)
{
    const QString clean = QDir::cleanPath(QDir(path).absolutePath());
    qsizetype end = 0;
    while (end < clean.size()) {
        end = clean.indexOf(u'/', end + 1);
        if (end < 0)
            end = clean.size();
        const QString prefix = clean.first(end);
        const QFileInfo info(prefix);
        if (info.isDir())
            continue;
        const QByteArray native = QFile::encodeName(prefix);
        if (info.exists() || ::mkdir(native.constData(), 0700) != 0) {
            *error = prefix + u": "_qs + qt_error_string(info.exists() ? ENOTDIR : errno);
            return false;
        }
        // mkdir's mode passes through the umask; make sure it ends up private.
        ::chmod(native.constData(), 0700);
    }
    return true;
}

// Where each session of this run was saved, so that saving it again replaces
// its own file and no other session's.
QHash<QString, QString>& savedPaths()
{
    static QHash<QString, QString> paths;
    return paths;
}

QString sessionKey(const QString& folder, const QDateTime& startedAt)
{
    return folder + u'\n' + QString::number(startedAt.toMSecsSinceEpoch());
}

QString pathFor(const QString& folder, const QDateTime& startedAt)
{
    const QString own = savedPaths().value(sessionKey(folder, startedAt));
    if (!own.isEmpty())
        return own;
    const QString base = QDir(folder).filePath(fileName(startedAt).chopped(3));
    QString candidate = base + u".md"_qs;
    for (int n = 2; QFileInfo::exists(candidate) || QFileInfo(candidate).isSymLink(); ++n)
        candidate = base + u'-' + QString::number(n) + u".md"_qs;
    return candidate;
}

} // namespace

std::optional<QString> directory()
{
    const QString data = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    if (data.isEmpty())
        return std::nullopt;
    return QDir(data).filePath(u"Sessions"_qs);
}

QString fileName(const QDateTime& startedAt)
{
    return u"interview-"_qs + startedAt.toLocalTime().toString(u"yyyy-MM-dd-HHmm"_qs) + u".md"_qs;
}

std::optional<QString> save(const QString& markdown, const QDateTime& startedAt)
{
    const std::optional<QString> folder = directory();
    if (!folder)
        return std::nullopt;
    QString error;
    if (!makePrivateFolder(*folder, &error)) {
        Log::error(Log::session(), "保存会话记录失败: %s", error);
        return std::nullopt;
    }
    const QString path = pathFor(*folder, startedAt);
    if (!writeAtomically(path, markdown, &error)) {
        Log::error(Log::session(), "保存会话记录失败: %s", error);
        return std::nullopt;
    }
    savedPaths().insert(sessionKey(*folder, startedAt), path);
    Log::info(Log::session(), "会话记录已保存");
    return path;
}

bool writeAtomically(const QString& path, const QString& text, QString* error)
{
    QSaveFile file(path);
    const QByteArray bytes = text.toUtf8();
    const bool written = file.open(QIODevice::WriteOnly) && file.setPermissions(privateFile) &&
                         file.write(bytes) == bytes.size() && file.commit();
    if (!written) {
        if (error)
            *error = file.errorString();
        file.cancelWriting();
    }
    return written;
}

} // namespace SessionArchive
