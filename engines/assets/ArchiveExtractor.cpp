#include "engines/assets/ArchiveExtractor.h"

#include "engines/assets/FileWriting.h"
#include "engines/assets/ModelStoreError.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <archive.h>
#include <archive_entry.h>

#include <functional>
#include <memory>

namespace {

constexpr qint64 slack = 1 << 20;
// Model archives barely compress; more than this means a bomb.
constexpr qint64 maxExpansion = 8;
constexpr int maxEntries = 100000;

struct ArchiveCloser
{
    void operator()(archive* reader) const { archive_read_free(reader); }
};

QString errorText(archive* reader)
{
    const char* text = archive_error_string(reader);
    return text ? QString::fromUtf8(text) : QStringLiteral("unknown");
}

void enableFormat(archive* reader, const QString& type)
{
    if (type == QLatin1String("zip")) {
        archive_read_support_format_zip(reader);
        return;
    }
    if (type.isEmpty()) {
        archive_read_support_format_all(reader);
    } else {
        archive_read_support_format_tar(reader);
    }
    archive_read_support_filter_all(reader);
}

// The entry's path inside the pack, or empty when stripping leaves nothing.
// Throws for any path that could reach outside the pack.
QString safeRelativePath(const QString& name, int stripComponents)
{
    if (name.isEmpty() || name.startsWith(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) ||
        name.contains(QChar(0)))
        throw ModelStoreError::unsafeArchive(name);
    QStringList kept;
    for (const QString& component : name.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (component == QLatin1String(".."))
            throw ModelStoreError::unsafeArchive(name);
        if (component != QLatin1String("."))
            kept << component;
    }
    if (kept.size() <= stripComponents)
        return {};
    return kept.mid(stripComponents).join(QLatin1Char('/'));
}

void makeFolder(const QString& path)
{
    if (!QDir().mkpath(path))
        throw ModelStoreError::writeFailed(
            path, QCoreApplication::translate("ArchiveExtractor", "无法创建文件夹"));
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

void writeEntry(archive* reader, const QString& path, qint64& total, qint64 limit,
                const InstallCancellation& cancellation, const ModelPack& pack)
{
    QFile out(path);
    // Unbuffered, so that a failing write is the one that reports why.
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered))
        throw ModelStoreError::writeFailed(path, out.errorString());
    out.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    char block[64 * 1024];
    for (;;) {
        cancellation.throwIfCancelled(pack.id);
        const la_ssize_t n = archive_read_data(reader, block, sizeof block);
        if (n == 0)
            break;
        if (n < 0)
            throw ModelStoreError::archiveBroken(errorText(reader));
        // Counted as written, whatever the headers claim.
        total += n;
        if (total > limit)
            throw ModelStoreError::archiveTooLarge();
        FileWriting::writeAll(out, block, n);
    }
}

using EntryVisitor = std::function<void(archive* reader, const QString& relative, mode_t type)>;

// Goes through every entry, refusing the archive at the first one that breaks
// a rule; visit gets each entry that lands in the pack.
void forEachEntry(const QString& archivePath, const ModelPack& pack,
                  const InstallCancellation& cancellation, const EntryVisitor& visit)
{
    std::unique_ptr<archive, ArchiveCloser> reader(archive_read_new());
    enableFormat(reader.get(), pack.archiveType);
    if (archive_read_open_filename(reader.get(), QFile::encodeName(archivePath).constData(),
                                   64 * 1024) != ARCHIVE_OK)
        throw ModelStoreError::archiveBroken(errorText(reader.get()));

    const qint64 limit = ArchiveExtractor::sizeLimit(pack);
    qint64 declared = 0;
    int entries = 0;
    archive_entry* entry = nullptr;
    for (;;) {
        cancellation.throwIfCancelled(pack.id);
        const int status = archive_read_next_header(reader.get(), &entry);
        if (status == ARCHIVE_EOF)
            break;
        if (status < ARCHIVE_WARN)
            throw ModelStoreError::archiveBroken(errorText(reader.get()));
        if (++entries > maxEntries)
            throw ModelStoreError::tooManyEntries(maxEntries);

        const char* utf8 = archive_entry_pathname_utf8(entry);
        const char* raw = archive_entry_pathname(entry);
        const QString name = utf8 ? QString::fromUtf8(utf8) : QFile::decodeName(raw ? raw : "");
        const mode_t type = archive_entry_filetype(entry);
        if (archive_entry_hardlink(entry) || (type != AE_IFREG && type != AE_IFDIR))
            throw ModelStoreError::unsafeArchive(name);
        const QString relative = safeRelativePath(name, pack.stripComponents);
        if (archive_entry_size_is_set(entry))
            declared += archive_entry_size(entry);
        if (declared > limit)
            throw ModelStoreError::archiveTooLarge();
        if (!relative.isEmpty())
            visit(reader.get(), relative, type);
    }
}

} // namespace

qint64 ArchiveExtractor::sizeLimit(const ModelPack& pack)
{
    if (pack.unpackedSize > 0)
        return pack.unpackedSize + pack.unpackedSize / 4 + slack;
    return pack.downloadSize() * maxExpansion + slack;
}

void ArchiveExtractor::extract(const QString& archivePath, const QString& destination,
                               const ModelPack& pack, const InstallCancellation& cancellation)
{
    // One pass: an entry that breaks a rule stops it, and the caller removes
    // the staging folder with what was written so far.
    qint64 total = 0;
    const qint64 limit = sizeLimit(pack);
    forEachEntry(archivePath, pack, cancellation,
                 [&](archive* reader, const QString& relative, mode_t type) {
                     const QString target = destination + QLatin1Char('/') + relative;
                     if (type == AE_IFDIR) {
                         makeFolder(target);
                         return;
                     }
                     makeFolder(QFileInfo(target).absolutePath());
                     writeEntry(reader, target, total, limit, cancellation, pack);
                 });
}
