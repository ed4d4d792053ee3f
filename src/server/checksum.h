#pragma once
// The checksum every stored day, result and file carries beside its bytes. It is written in the
// same statement as the bytes and compared on every read, so a bit that flips on the disk (or a
// row changed behind the server's back) is refused instead of being served as a valid value.
// CRC-32 (the polynomial of zip and Ethernet): every single-bit and every burst error up to 32
// bits is caught, and it costs about a microsecond per day record.
#include <QByteArray>
#include <cstddef>
#include <cstdint>

namespace server {

std::uint32_t crc32(const void* data, std::size_t size);

// As stored in the database: a signed 32-bit integer keeps the column at four bytes, so two day
// records still share one database page.
inline std::int32_t storedChecksum(const void* data, std::size_t size)
{
    return static_cast<std::int32_t>(crc32(data, size));
}
inline std::int32_t storedChecksum(const QByteArray& bytes)
{
    return storedChecksum(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

} // namespace server
