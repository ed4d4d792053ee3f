/*
 * Serialises numbers and fixed-capacity strings as little-endian bytes. ByteWriter appends to its
 * own buffer. ByteReader walks a referenced buffer: it turns bytes past the end into zeros and
 * raises a failure flag instead of stopping. Both sides lay out short strings the same way, as a
 * length byte followed by exactly capacity bytes.
 */
#include "model/binio.h"
#include "model/cp1252.h"

#include <algorithm>
#include <bit>
#include <cstring>

// Lowest byte first. For example, v=0x1234 with n=2 appends 0x34, 0x12.
void ByteWriter::putLE(uint64_t v, int n)
{
    for (int i = 0; i < n; ++i)
        m_buf.append(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// The raw IEEE bit pattern is stored as an integer of the same width.
void ByteWriter::f64(double v) { putLE(std::bit_cast<uint64_t>(v), 8); }
void ByteWriter::f32(float v) { putLE(std::bit_cast<uint32_t>(v), 4); }

// For "abc" with capacity 5 this writes 03 61 62 63 00 00. Padding always fills the field to
// capacity bytes after the length byte.
void ByteWriter::shortStringRaw(const QByteArray& bytes, int capacity)
{
    const qsizetype len = std::min<qsizetype>({bytes.size(), capacity, 255});
    u8(static_cast<uint8_t>(len));
    m_buf.append(bytes.constData(), len);
    zeros(capacity - len);
}

void ByteWriter::shortString(const QString& text, int capacity) { shortStringRaw(cp1252::encode(text), capacity); }

// The fast path handles a field that lies fully inside the data. Otherwise missing bytes read as
// zero and set m_failed. For example, a u16 at pos 2 of 3 bytes keeps byte 2 and uses 0 as the
// high byte. The position always advances by n, so later reads stay on their field offsets.
uint64_t ByteReader::getLE(int n)
{
    uint64_t v = 0;
    if (m_pos >= 0 && m_pos + n <= m_data.size()) {
        const auto* p = reinterpret_cast<const unsigned char*>(m_data.constData() + m_pos);
        for (int i = 0; i < n; ++i)
            v |= uint64_t(p[i]) << (8 * i);
        m_pos += n;
        return v;
    }
    for (int i = 0; i < n; ++i) {
        uint64_t b = 0;
        if (m_pos + i < m_data.size())
            b = static_cast<unsigned char>(m_data[m_pos + i]);
        else
            m_failed = true;
        v |= b << (8 * i);
    }
    m_pos += n;
    return v;
}

uint8_t ByteReader::u8() { return static_cast<uint8_t>(getLE(1)); }
double ByteReader::f64() { return std::bit_cast<double>(getLE(8)); }
float ByteReader::f32() { return std::bit_cast<float>(static_cast<uint32_t>(getLE(4))); }

// The length byte is clamped to capacity, and only the bytes actually present are returned. The
// position always moves past the whole field, so with capacity 5 the next read starts at start+6.
QByteArray ByteReader::shortStringRaw(int capacity)
{
    const qsizetype start = m_pos;
    int len = u8();
    if (len > capacity)
        len = capacity;
    QByteArray out;
    if (start + 1 < m_data.size())
        out = m_data.mid(start + 1, std::min<qsizetype>(len, m_data.size() - start - 1));
    m_pos = start + 1 + capacity;
    if (m_pos > m_data.size())
        m_failed = true;
    return out;
}

QString ByteReader::shortString(int capacity)
{
    // Decodes in place: a record holds several texts and is read often, so no byte copy first.
    const qsizetype start = m_pos;
    int len = u8();
    if (len > capacity)
        len = capacity;
    // Clamped at 0 for when the field starts at or beyond the end of the data.
    const qsizetype avail = std::max<qsizetype>(0, std::min<qsizetype>(len, m_data.size() - start - 1));
    QString out = cp1252::decode(m_data.constData() + start + 1, avail);
    m_pos = start + 1 + capacity;
    if (m_pos > m_data.size())
        m_failed = true;
    return out;
}

// Pads a short result with zeros so callers always get exactly n bytes.
QByteArray ByteReader::bytes(qsizetype n)
{
    QByteArray out = m_data.mid(m_pos, n);
    if (out.size() < n) {
        m_failed = true;
        out.append(QByteArray(n - out.size(), '\0'));
    }
    m_pos += n;
    return out;
}
