#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <cstring>

// A walk over protobuf's wire format, enough to read a few fields of a model
// file without its schema: fields in order, each a tag then a value, every
// length within the message. Any malformation makes field() false.
class ProtobufReader
{
public:
    ProtobufReader(const uchar* begin, const uchar* end) : m_at(begin), m_end(end) {}

    bool atEnd() const { return m_at == m_end; }

    // The next field: its number and its bytes (none for a varint).
    bool field(std::uint64_t& number, ProtobufReader& bytes)
    {
        std::uint64_t tag = 0;
        if (!varint(tag))
            return false;
        number = tag >> 3;
        std::uint64_t length = 0;
        switch (tag & 7) {
        case 0:
            bytes = ProtobufReader(m_at, m_at);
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
        bytes = ProtobufReader(m_at, m_at + length);
        m_at += length;
        return true;
    }

    QString text() const
    {
        return QString::fromUtf8(reinterpret_cast<const char*>(m_at), m_end - m_at);
    }

    // A fixed 32-bit field read as a float (protobuf's "float").
    bool float32(float& value) const
    {
        if (m_end - m_at != 4)
            return false;
        std::uint32_t bits = std::uint32_t(m_at[0]) | std::uint32_t(m_at[1]) << 8 |
                             std::uint32_t(m_at[2]) << 16 | std::uint32_t(m_at[3]) << 24;
        std::memcpy(&value, &bits, sizeof value);
        return true;
    }

private:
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

    const uchar* m_at;
    const uchar* m_end;
};
