#pragma once

#include <QByteArray>

// Catalogue texts for the catalogue tests (kept out of the test's source,
// whose raw strings moc cannot read).
namespace {

const QByteArray archivePack = R"({"id": "vosk-small-en", "kind": "speech", "engine": "vosk",
    "languages": ["en-US"], "archive": {"url": "https://example.org/a.zip", "size": 10,
    "type": "zip", "stripComponents": 1, "unpackedSize": 30}})";
const QByteArray filesPack = R"({"id": "opus-en-zh", "kind": "translation", "engine": "marian",
    "languages": ["en", "zh"], "files": [
      {"name": "encoder.onnx", "url": "https://example.org/e", "size": 5,
       "sha256": "ABCDEF0123456789abcdef0123456789abcdef0123456789abcdef0123456789"},
      {"name": "spm/source.spm", "url": "https://example.org/s", "maxSize": 7}]})";

QByteArray catalogueOf(const QByteArray& packs)
{
    return R"({"packs": [)" + packs + "]}";
}

// The archive pack with one field replaced by raw JSON.
QByteArray archivePackWith(const QByteArray& field, const QByteArray& json)
{
    QByteArray pack = archivePack;
    const qsizetype at = pack.indexOf('"' + field + "\": ");
    Q_ASSERT(at >= 0);
    qsizetype end = at + field.size() + 4;
    int depth = 0;
    for (; end < pack.size(); ++end) {
        const char c = pack[end];
        if (c == '{' || c == '[')
            ++depth;
        if (c == '}' || c == ']')
            --depth;
        if ((c == ',' && depth == 0) || depth < 0)
            break;
    }
    return pack.left(at) + '"' + field + "\": " + json + pack.mid(end);
}

} // namespace
