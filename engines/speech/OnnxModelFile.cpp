#include "engines/speech/OnnxModelFile.h"

#include "engines/speech/ProtobufReader.h"

#include <QFile>

namespace {

// ModelProto's fields, from onnx.proto.
constexpr std::uint64_t graphField = 7;
constexpr std::uint64_t metadataField = 14;
constexpr std::uint64_t keyField = 1;
constexpr std::uint64_t valueField = 2;

bool readEntry(ProtobufReader entry, QHash<QString, QString>& metadata)
{
    QString key, value;
    while (!entry.atEnd()) {
        std::uint64_t number = 0;
        ProtobufReader bytes(nullptr, nullptr);
        if (!entry.field(number, bytes))
            return false;
        if (number == keyField)
            key = bytes.text();
        else if (number == valueField)
            value = bytes.text();
    }
    metadata.insert(key, value);
    return true;
}

} // namespace

namespace OnnxModelFile {

std::optional<QHash<QString, QString>> metadata(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() == 0)
        return std::nullopt;
    const uchar* data = file.map(0, file.size());
    if (!data)
        return std::nullopt;
    ProtobufReader model(data, data + file.size());
    QHash<QString, QString> metadata;
    bool hasGraph = false;
    while (!model.atEnd()) {
        std::uint64_t number = 0;
        ProtobufReader bytes(nullptr, nullptr);
        if (!model.field(number, bytes))
            return std::nullopt;
        hasGraph |= number == graphField && !bytes.atEnd();
        if (number == metadataField && !readEntry(bytes, metadata))
            return std::nullopt;
    }
    if (!hasGraph)
        return std::nullopt;
    return metadata;
}

} // namespace OnnxModelFile
