#pragma once

#include "tests/engines/assets/LocalModelServer.h"

#include "engines/assets/ModelCatalogue.h"

#include <QCryptographicHash>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <memory>

// Model packs of plain files served on 127.0.0.1, for the tests of the
// store and of the windows that show it.
class ServedPacks
{
public:
    struct File
    {
        QString name;
        QByteArray data;
        // How the server sends it: "files", "slow", "cut-once", ...
        QString mode = QStringLiteral("files");
    };

    ServedPacks() : m_server(std::make_unique<LocalModelServer>(m_folder.path())) {}

    bool isRunning() const { return m_server->isRunning(); }
    LocalModelServer& server() { return *m_server; }

    static QByteArray pseudoRandom(int size, int seed)
    {
        QByteArray data(size, Qt::Uninitialized);
        quint32 state = quint32(seed) * 2654435761u + 1;
        for (char& c : data) {
            state = state * 1664525u + 1013904223u;
            c = char(state >> 24);
        }
        return data;
    }

    // A catalogue entry whose files the server holds, with exact sizes and checksums.
    QJsonObject pack(const QString& id, const QString& kind, const QString& engine,
                     const QStringList& languages, const QList<File>& files)
    {
        QJsonArray entries;
        for (const File& file : files) {
            const QString served = QStringLiteral("s%1").arg(++m_serial);
            QFile out(m_folder.filePath(served));
            out.open(QIODevice::WriteOnly);
            out.write(file.data);
            entries.append(QJsonObject{
                {"name", file.name},
                {"url", m_server->url("/" + file.mode + "/" + served).toString()},
                {"size", file.data.size()},
                {"sha256",
                 QString::fromLatin1(
                     QCryptographicHash::hash(file.data, QCryptographicHash::Sha256).toHex())}});
        }
        return {{"id", id},
                {"kind", kind},
                {"engine", engine},
                {"languages", QJsonArray::fromStringList(languages)},
                {"files", entries}};
    }

    static ModelCatalogue catalogue(const QList<QJsonObject>& packs)
    {
        QJsonArray array;
        for (const QJsonObject& pack : packs)
            array.append(pack);
        return ModelCatalogue::fromJson(QJsonDocument(QJsonObject{{"packs", array}}).toJson());
    }

private:
    QTemporaryDir m_folder;
    std::unique_ptr<LocalModelServer> m_server;
    int m_serial = 0;
};
