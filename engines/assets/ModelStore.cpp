#include "engines/assets/ModelStore.h"

#include "core/Log.h"
#include "core/Worker.h"
#include "engines/assets/ArchiveExtractor.h"
#include "engines/assets/FileDownload.h"
#include "engines/assets/ModelStoreError.h"
#include "engines/assets/PackManifest.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QNetworkAccessManager>
#include <QStandardPaths>
#include <QUuid>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>

namespace {

constexpr QFile::Permissions ownerOnly = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;

void makePrivateFolder(const QString& path)
{
    if (!QDir().mkpath(path))
        throw ModelStoreError::writeFailed(
            path, QCoreApplication::translate("ModelStore", "无法创建文件夹"));
    QFile::setPermissions(path, ownerOnly);
}

QByteArray sha256Of(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw ModelStoreError::writeFailed(path, file.errorString());
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(&file);
    return hash.result().toHex();
}

// A part file belongs to one exact catalogue file: a changed entry starts over.
// It is named .part while it grows and .done once it is known to be complete,
// so that a retry fetches only what is missing.
QString workName(const ModelFile& file, const char* suffix)
{
    const QByteArray key = file.url.toEncoded() + ' ' + QByteArray::number(file.size) +
                           (file.sizeIsExact ? " = " : " < ") + file.sha256;
    return QString::fromLatin1(
               QCryptographicHash::hash(key, QCryptographicHash::Sha256).toHex().left(32)) +
           QLatin1String(suffix);
}

void renameOrThrow(const QString& from, const QString& to, unsigned flags = 0)
{
    if (renameat2(AT_FDCWD, QFile::encodeName(from).constData(), AT_FDCWD,
                  QFile::encodeName(to).constData(), flags) != 0)
        throw ModelStoreError::writeFailed(to, QString::fromLocal8Bit(std::strerror(errno)));
}

void removeFolder(const QString& path)
{
    QDir(path).removeRecursively();
}

ModelCatalogue loadCatalogueOrEmpty()
{
    try {
        return ModelCatalogue::load();
    } catch (const ModelStoreError& error) {
        Log::error(Log::session(), "模型清单无法读取: %s", error.description());
        return {};
    }
}

} // namespace

ModelStore& ModelStore::shared()
{
    static ModelStore store(defaultRootPath(), loadCatalogueOrEmpty());
    return store;
}

QString ModelStore::defaultRootPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/brisel/Tolkara/models");
}

ModelStore::ModelStore(QString rootPath, ModelCatalogue catalogue, QObject* parent)
    : QObject(parent), m_rootPath(std::move(rootPath)), m_catalogue(std::move(catalogue)),
      m_network(std::make_unique<QNetworkAccessManager>())
{}

ModelStore::~ModelStore() = default;

bool ModelStore::isInstalled(const QString& id) const
{
    return PackManifest::read(packPath(id), id).has_value();
}

QString ModelStore::packPath(const QString& id) const
{
    return m_rootPath + QLatin1Char('/') + id;
}

QStringList ModelStore::installedIds() const
{
    QStringList ids;
    for (const QString& name : QDir(m_rootPath).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        if (isInstalled(name))
            ids << name;
    return ids;
}

QString ModelStore::workPath(const QString& what) const
{
    return m_rootPath + QStringLiteral("/.") + what;
}

QCoro::Task<QString> ModelStore::install(QString id, std::function<void(double)> progress)
{
    const std::optional<ModelPack> found = m_catalogue.pack(id);
    if (!found)
        throw ModelStoreError::unknownPack(id);
    const ModelPack pack = *found;
    const QString target = packPath(id);
    if (const auto manifest = PackManifest::read(target, id))
        if (manifest->fingerprint == pack.fingerprint || isReserved(id))
            co_return target;
    if (m_installing.contains(id))
        throw ModelStoreError::installInProgress(id);
    m_installing.insert(id);
    try {
        co_await download(pack, progress);
        co_await place(pack);
    } catch (...) {
        m_installing.remove(id);
        throw;
    }
    m_installing.remove(id);
    if (progress)
        progress(1.0);
    co_return target;
}

QCoro::Task<> ModelStore::download(const ModelPack& pack,
                                   const std::function<void(double)>& progress)
{
    makePrivateFolder(m_rootPath);
    const QString partFolder = workPath(QStringLiteral("partial/")) + pack.id;
    makePrivateFolder(partFolder);

    // Each file weighs by its catalogue size; within a file, progress follows
    // the length the server announces (the catalogue's size may be a cap).
    const double total = double(std::max<qint64>(pack.downloadSize(), 1));
    qint64 done = 0;
    double reported = -1;
    for (const ModelFile& file : pack.files) {
        const QString partPath = partFolder + QLatin1Char('/') + workName(file, ".part");
        const QString donePath = partFolder + QLatin1Char('/') + workName(file, ".done");
        if (QFileInfo::exists(donePath)) {
            done += file.size;
            continue;
        }
        // Named, not a temporary: GCC 12 mishandles temporaries inside co_await.
        FileDownload::Progress onReceived = [&](qint64 received, qint64 expected) {
            const double share = double(received) / double(std::max<qint64>(expected, 1));
            const double fraction =
                std::min(0.999, (double(done) + share * double(file.size)) / total);
            if (progress && fraction > reported) {
                reported = fraction;
                progress(fraction);
            }
        };
        const bool lengthConfirmed =
            co_await FileDownload::run(*m_network, file, partPath, std::move(onReceived));
        if (!file.sha256.isEmpty()) {
            QByteArray actual;
            // Off the main thread, which stays responsive; one thread per
            // file, so that installs under way do not queue behind each other.
            Worker hashing(QStringLiteral("model-hash"));
            auto hash = [&] { actual = sha256Of(partPath); };
            co_await hashing.run(std::move(hash));
            if (actual != file.sha256) {
                QFile::remove(partPath);
                throw ModelStoreError::checksumMismatch(file.name);
            }
        } else if (!lengthConfirmed) {
            // Kept: a resumed request may yet tell the whole length.
            throw ModelStoreError::lengthUnconfirmed(file.name);
        }
        renameOrThrow(partPath, donePath);
        done += file.size;
    }
}

QCoro::Task<> ModelStore::place(const ModelPack& pack)
{
    const QString partFolder = workPath(QStringLiteral("partial/")) + pack.id;
    const QString staging = workPath(QStringLiteral("staging/")) + pack.id + QLatin1Char('-') +
                            QUuid::createUuid().toString(QUuid::WithoutBraces);
    makePrivateFolder(staging);
    try {
        if (pack.isArchive) {
            const QString archivePath =
                partFolder + QLatin1Char('/') + workName(pack.files.first(), ".done");
            Worker unpacking(QStringLiteral("model-unpack"));
            auto unpack = [&] { ArchiveExtractor::extract(archivePath, staging, pack); };
            try {
                co_await unpacking.run(std::move(unpack));
            } catch (const ModelStoreError& error) {
                // A bad archive is fetched again next time, not unpacked again.
                if (error.errorCase() != ModelStoreError::Case::WriteFailed)
                    QFile::remove(archivePath);
                throw;
            }
        } else {
            for (const ModelFile& file : pack.files) {
                const QString to = staging + QLatin1Char('/') + file.name;
                makePrivateFolder(QFileInfo(to).absolutePath());
                renameOrThrow(partFolder + QLatin1Char('/') + workName(file, ".done"), to);
                QFile::setPermissions(to, QFile::ReadOwner | QFile::WriteOwner);
            }
        }
        PackManifest::write(staging, pack);

        const QString target = packPath(pack.id);
        if (!QFileInfo::exists(target)) {
            renameOrThrow(staging, target);
        } else if (isReserved(pack.id)) {
            // Reserved while downloading: the pack in use stays as it is.
            removeFolder(staging);
        } else {
            renameOrThrow(staging, target, RENAME_EXCHANGE);
            removeFolder(staging);
        }
    } catch (...) {
        removeFolder(staging);
        throw;
    }
    removeFolder(partFolder);
}

void ModelStore::startInstall(const QString& id)
{
    if (!m_installing.contains(id))
        installInBackground(id);
}

QCoro::Task<> ModelStore::installInBackground(QString id)
{
    QString error;
    try {
        std::function<void(double)> progress = [this, id](double fraction) {
            emit installProgress(id, fraction);
        };
        co_await install(id, std::move(progress));
    } catch (...) {
        error = errorDescription(std::current_exception());
    }
    emit installFinished(id, error);
}

void ModelStore::reserve(const QString& id)
{
    ++m_reservations[id];
}

void ModelStore::release(const QString& id)
{
    auto found = m_reservations.find(id);
    if (found != m_reservations.end() && --found.value() <= 0)
        m_reservations.erase(found);
}

bool ModelStore::isReserved(const QString& id) const
{
    return m_reservations.contains(id);
}

void ModelStore::remove(const QString& id)
{
    if (isReserved(id))
        throw ModelStoreError::packInUse(id);
    const QString target = packPath(id);
    if (!QFileInfo::exists(target))
        return;
    makePrivateFolder(workPath(QStringLiteral("staging")));
    // Out of sight at once, so that no one finds a half-removed pack.
    const QString doomed = workPath(QStringLiteral("staging/")) + id + QStringLiteral("-removed-") +
                           QUuid::createUuid().toString(QUuid::WithoutBraces);
    renameOrThrow(target, doomed);
    removeFolder(doomed);
}
