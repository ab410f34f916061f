#include "assets/ModelStore.h"

#include "assets/ModelStoreError.h"

#include <QDir>
#include <QNetworkAccessManager>
#include <QStandardPaths>

ModelStore& ModelStore::shared()
{
    static ModelStore store(defaultRootPath(), ModelCatalogue::load());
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
    return QFile::exists(packPath(id) + QLatin1Char('/') + QLatin1String(modelManifestName));
}

QString ModelStore::packPath(const QString& id) const
{
    return m_rootPath + QLatin1Char('/') + id;
}

QStringList ModelStore::installedIds() const
{
    return {};
}

QCoro::Task<QString> ModelStore::install(QString id, std::function<void(double)>)
{
    throw ModelStoreError::unknownPack(id);
    co_return QString();
}

void ModelStore::reserve(const QString& id)
{
    ++m_reservations[id];
}

void ModelStore::release(const QString& id)
{
    if (--m_reservations[id] <= 0)
        m_reservations.remove(id);
}

bool ModelStore::isReserved(const QString& id) const
{
    return m_reservations.contains(id);
}

void ModelStore::remove(const QString& id)
{
    if (isReserved(id))
        throw ModelStoreError::packInUse(id);
}
