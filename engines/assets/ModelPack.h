#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

// Written into a pack's folder last; its presence means the pack is complete.
inline constexpr const char* modelManifestName = "tolkara-manifest.json";

// One file to download: an archive, or one file of a pack made of plain files.
struct ModelFile
{
    // Where it lands inside the pack ("encoder.onnx", "sub/vocab.json"); for an
    // archive, the name it is kept under while downloading.
    QString name;
    QUrl url;
    // Bytes expected; a download that grows beyond it is refused.
    qint64 size = 0;
    // False when size is only an upper bound ("maxSize" in the catalogue):
    // then the server's length or the checksum must vouch for the download.
    bool sizeIsExact = true;
    // Lower-case hex; empty when the publisher gives none.
    QByteArray sha256;

    bool operator==(const ModelFile&) const = default;
};

// A catalogue entry: what a model pack is and where it comes from.
struct ModelPack
{
    QString id;
    // "speech" or "translation".
    QString kind;
    // "vosk", "marian", ...
    QString engine;
    // As the catalogue writes them, in order (for translation: source, target).
    QStringList languages;
    // One archive (unpacked into the pack's folder) or several plain files.
    bool isArchive = false;
    QList<ModelFile> files;
    // Archives only: "zip", "tar", "tar.gz", "tar.xz", "tar.bz2"; empty: recognised by content.
    QString archiveType;
    // Archives only: leading path components dropped from every entry.
    int stripComponents = 0;
    // Archives only: unpacked size in bytes when known (0: unknown).
    qint64 unpackedSize = 0;
    // Identifies this exact entry; changes whenever any of its fields do.
    QByteArray fingerprint;

    qint64 downloadSize() const;
    bool operator==(const ModelPack&) const = default;
};
