#pragma once

#include "engines/assets/ModelCatalogue.h"

#include <QCoroTask>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>

class QNetworkAccessManager;

// Downloads, installs and hands out model packs. A pack lives in
// <root>/<id>/ and counts as installed once its manifest is there; the
// manifest is written last. Main thread only.
class ModelStore : public QObject
{
    Q_OBJECT
public:
    // The process-wide store: $XDG_DATA_HOME/brisel/Tolkara/models with the
    // loaded catalogue (an unreadable catalogue gives an empty one, logged).
    static ModelStore& shared();
    static QString defaultRootPath();

    ModelStore(QString rootPath, ModelCatalogue catalogue, QObject* parent = nullptr);
    ~ModelStore() override;

    const ModelCatalogue& catalogue() const { return m_catalogue; }
    // A newer catalogue; installed packs stay until installed again.
    void setCatalogue(ModelCatalogue catalogue) { m_catalogue = std::move(catalogue); }
    QString rootPath() const { return m_rootPath; }

    bool isInstalled(const QString& id) const;
    // <root>/<id>, whether installed or not.
    QString packPath(const QString& id) const;
    QStringList installedIds() const;

    // Installs the catalogue's pack (or keeps the installed one when it is
    // current or reserved) and returns its folder. progress gets 0..1.
    // Throws ModelStoreError.
    QCoro::Task<QString> install(QString id, std::function<void(double)> progress = {});

    // Starts installing in the background unless the pack is installed and
    // current or already under way. The store owns the download, which outlives
    // whoever asked; installProgress and installFinished report it.
    void startInstall(const QString& id);
    bool isInstalling(const QString& id) const { return m_installing.contains(id); }

    // A reserved pack is never replaced or removed. Counted: each reserve
    // needs its release.
    void reserve(const QString& id);
    void release(const QString& id);
    bool isReserved(const QString& id) const;
    // Throws ModelStoreError::packInUse when reserved.
    void remove(const QString& id);

signals:
    // fraction: 0..1 of an install under way, whoever started it.
    void installProgress(const QString& id, double fraction);
    // error: empty when the pack is installed.
    void installFinished(const QString& id, const QString& error);

private:
    QCoro::Task<> installInBackground(QString id);
    // <root>/.<what>: part files and staging folders, on the packs' file system
    // so that finished work moves into place atomically.
    QString workPath(const QString& what) const;
    QCoro::Task<> download(const ModelPack& pack, const std::function<void(double)>& progress);
    QCoro::Task<> place(const ModelPack& pack);

    QString m_rootPath;
    ModelCatalogue m_catalogue;
    QHash<QString, int> m_reservations;
    QSet<QString> m_installing;
    std::unique_ptr<QNetworkAccessManager> m_network;
};
