#pragma once

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QMetaType>

#include <archive.h>
#include <archive_entry.h>

#include <memory>

#include <sys/sysmacros.h>

// Builds small archives in memory, including entries no honest archive has.
namespace ArchiveFixture {

struct Entry
{
    QByteArray name;
    QByteArray data;
    mode_t type = AE_IFREG;
    QByteArray link; // symlink target, or the hard link's source
    bool hardLink = false;
};

inline la_ssize_t appendTo(archive*, void* buffer, const void* data, size_t size)
{
    static_cast<QByteArray*>(buffer)->append(static_cast<const char*>(data), qsizetype(size));
    return la_ssize_t(size);
}

// format: "zip", "tar.gz" or "tar.bz2".
inline QByteArray make(const QList<Entry>& entries, const QByteArray& format = "tar.gz")
{
    QByteArray out;
    std::unique_ptr<archive, decltype(&archive_write_free)> writer(archive_write_new(),
                                                                   archive_write_free);
    if (format == "zip") {
        archive_write_set_format_zip(writer.get());
    } else if (format == "tar.bz2") {
        archive_write_set_format_pax_restricted(writer.get());
        archive_write_add_filter_bzip2(writer.get());
    } else {
        archive_write_set_format_pax_restricted(writer.get());
        archive_write_add_filter_gzip(writer.get());
    }
    archive_write_open(writer.get(), &out, nullptr, appendTo, nullptr);
    for (const Entry& e : entries) {
        std::unique_ptr<archive_entry, decltype(&archive_entry_free)> entry(archive_entry_new(),
                                                                            archive_entry_free);
        archive_entry_set_pathname(entry.get(), e.name.constData());
        archive_entry_set_filetype(entry.get(), e.type);
        archive_entry_set_perm(entry.get(), 0755);
        if (e.type == AE_IFLNK)
            archive_entry_set_symlink(entry.get(), e.link.constData());
        if (e.hardLink)
            archive_entry_set_hardlink(entry.get(), e.link.constData());
        if (e.type == AE_IFCHR)
            archive_entry_set_rdev(entry.get(), makedev(1, 3));
        const bool hasData = e.type == AE_IFREG && !e.hardLink;
        archive_entry_set_size(entry.get(), hasData ? e.data.size() : 0);
        archive_write_header(writer.get(), entry.get());
        if (hasData)
            archive_write_data(writer.get(), e.data.constData(), size_t(e.data.size()));
    }
    archive_write_close(writer.get());
    return out;
}

// The length of a tar of one file of content bytes.
inline qint64 sparseTarLength(qint64 content)
{
    return 512 + (content + 511) / 512 * 512 + 1024;
}

// Writes a tar of one file of content zero bytes, all but its header a hole:
// gigabytes to read that take no room on the disk.
inline bool writeSparseTar(const QString& path, const QByteArray& name, qint64 content)
{
    QByteArray header;
    {
        std::unique_ptr<archive, decltype(&archive_write_free)> writer(archive_write_new(),
                                                                       archive_write_free);
        archive_write_set_format_ustar(writer.get());
        // Unblocked: the header reaches the buffer as soon as it is written.
        archive_write_set_bytes_per_block(writer.get(), 0);
        archive_write_open(writer.get(), &header, nullptr, appendTo, nullptr);
        std::unique_ptr<archive_entry, decltype(&archive_entry_free)> entry(archive_entry_new(),
                                                                            archive_entry_free);
        archive_entry_set_pathname(entry.get(), name.constData());
        archive_entry_set_filetype(entry.get(), AE_IFREG);
        archive_entry_set_perm(entry.get(), 0644);
        archive_entry_set_size(entry.get(), content);
        archive_write_header(writer.get(), entry.get());
        // Closing would write every byte of the data.
        archive_write_fail(writer.get());
    }
    QFile file(path);
    return header.size() == 512 && file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(header) == header.size() && file.resize(sparseTarLength(content));
}

} // namespace ArchiveFixture

Q_DECLARE_METATYPE(ArchiveFixture::Entry)
