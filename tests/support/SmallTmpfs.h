#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <sys/mount.h>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

// A real tmpfs of 64 KiB on a fresh folder, unmounted when it goes, for tests
// of a full disk. Mounting needs root; where it is not allowed, isMounted()
// is false and the test skips.
class SmallTmpfs
{
public:
    SmallTmpfs()
    {
        const QByteArray where = QFile::encodeName(m_folder.path());
        m_mounted = m_folder.isValid() && ::mount("tmpfs", where.constData(), "tmpfs",
                                                  MS_NOSUID | MS_NODEV, "size=64k,mode=0700") == 0;
    }
    ~SmallTmpfs()
    {
        if (m_mounted)
            ::umount2(QFile::encodeName(m_folder.path()).constData(), MNT_DETACH);
    }
    SmallTmpfs(const SmallTmpfs&) = delete;
    SmallTmpfs& operator=(const SmallTmpfs&) = delete;

    static const char* skipReason()
    {
        return "cannot mount a tmpfs here (needs root and CAP_SYS_ADMIN)";
    }
    bool isMounted() const { return m_mounted; }
    QString path() const { return m_folder.path(); }

    // Takes every free byte with a file of its own; true once writing fails
    // for lack of space.
    bool fill() const
    {
        const QByteArray filler = QFile::encodeName(m_folder.filePath(QStringLiteral("filler")));
        const int fd = ::open(filler.constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        if (fd < 0)
            return errno == ENOSPC;
        const QByteArray block(4096, 'x');
        ssize_t written = 0;
        while ((written = ::write(fd, block.constData(), size_t(block.size()))) > 0) {
        }
        const bool full = written < 0 && errno == ENOSPC;
        ::close(fd);
        return full;
    }

private:
    QTemporaryDir m_folder;
    bool m_mounted = false;
};
