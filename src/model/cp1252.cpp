/*
 * Converts between Windows-1252 bytes and QChar one unit at a time, so output length always equals
 * input length. Bytes 0x80 … 0x9F go through the 32-entry table, and every other byte keeps its
 * own value as a code point. encodeChar searches the same table to invert decodeChar.
 */
#include "model/cp1252.h"

namespace {
// 0x80 … 0x9F differ from Latin-1; 0 marks the five undefined bytes, which decode as themselves.
constexpr char16_t kHigh[32] = {
    0x20AC, 0, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0, 0x017D, 0,
    0, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0, 0x017E, 0x0178};
} // namespace

namespace cp1252 {

QChar decodeChar(unsigned char b)
{
    // A zero entry falls through to the next line, so that byte keeps its own value.
    if (b >= 0x80 && b <= 0x9F && kHigh[b - 0x80] != 0)
        return QChar(kHigh[b - 0x80]);
    return QChar(char16_t(b));
}

QString decode(const char* data, qsizetype len)
{
    // Exactly one QChar per byte, so the size is fixed before the loop writes every slot.
    QString out(len, Qt::Uninitialized);
    QChar* dst = out.data();
    for (qsizetype i = 0; i < len; ++i)
        dst[i] = decodeChar(static_cast<unsigned char>(data[i]));
    return out;
}

QString decode(const QByteArray& bytes) { return decode(bytes.constData(), bytes.size()); }

char encodeChar(QChar c)
{
    const char16_t u = c.unicode();
    if (u < 0x80 || (u >= 0xA0 && u <= 0xFF))
        return static_cast<char>(u);
    for (int i = 0; i < 32; ++i)
        if (kHigh[i] == u && u != 0)
            return static_cast<char>(0x80 + i);
    // Reached only for a code point 0x80 … 0x9F that is not in the table, so a character decoded
    // from an undefined byte encodes back to that byte.
    if (u >= 0x80 && u <= 0x9F) // undefined bytes round-trip
        return static_cast<char>(u);
    return '?';
}

QByteArray encode(const QString& text)
{
    // One byte per UTF-16 unit: a character outside the basic plane is two units, and each becomes
    // '?'.
    QByteArray out(text.size(), Qt::Uninitialized);
    char* dst = out.data();
    for (qsizetype i = 0; i < text.size(); ++i)
        dst[i] = encodeChar(text[i]);
    return out;
}

} // namespace cp1252
