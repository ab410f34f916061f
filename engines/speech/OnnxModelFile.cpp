#include "engines/speech/OnnxModelFile.h"

#include <QFile>

#include <cstdint>

namespace {

// ModelProto's fields, from onnx.proto.
constexpr std::uint64_t graphField = 7;
constexpr std::uint64_t metadataField = 14;
constexpr std::uint64_t keyField = 1;
constexpr std::uint64_t valueField = 2;

// A walk over protobuf's wire format: fields in order, each a tag then a
// value; lengths must stay within the message.
class Reader
{
public:
    Reader(const uchar* begin, const uchar* end) : m_at(begin), m_end(end) {}

    bool atEnd() const { return m_at == m_end; }

    bool varint(std::uint64_t& value)
    {
        value = 0;
        for (int shift = 0; shift < 64 && m_at != m_end; shift += 7) {
            const uchar byte = *m_at++;
            value |= std::uint64_t(byte & 0x7f) << shift;
            if (!(byte & 0x80))
                return true;
        }
        return false;
    }

    // The next field: its number, and for a length-delimited one its bytes.
    bool field(std::uint64_t& number, Reader& bytes)
    {
        std::uint64_t tag = 0;
        if (!varint(tag))
            return false;
        number = tag >> 3;
        std::uint64_t length = 0;
        switch (tag & 7) {
        case 0:
            bytes = Reader(m_at, m_at);
            return number != 0 && varint(length);
        case 1:
            length = 8;
            break;
        case 5:
            length = 4;
            break;
        case 2:
            if (!varint(length))
                return false;
            break;
        default:
            return false;
        }
        if (number == 0 || length > std::uint64_t(m_end - m_at))
            return false;
        bytes = Reader(m_at, m_at + length);
        m_at += length;
        return true;
    }

    QString text() const
    {
        return QString::fromUtf8(reinterpret_cast<const char*>(m_at), m_end - m_at);
    }

private:
    const uchar* m_at;
    const uchar* m_end;
};

bool readEntry(Reader entry, QHash<QString, QString>& metadata)
{
    QString key, value;
    while (!entry.atEnd()) {
        std::uint64_t number = 0;
        Reader bytes(nullptr, nullptr);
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
    Reader model(data, data + file.size());
    QHash<QString, QString> metadata;
    bool hasGraph = false;
    while (!model.atEnd()) {
        std::uint64_t number = 0;
        Reader bytes(nullptr, nullptr);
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
