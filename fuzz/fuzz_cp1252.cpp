// libFuzzer target: the Windows-1252 conversion every file and frame text passes through.
// Decoding never fails, and what was decoded encodes and decodes back to the same text.
#include "model/cp1252.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QString text = cp1252::decode(bytes);
    if (cp1252::decode(cp1252::encode(text)) != text)
        std::abort();
    // Any text, also one with characters Windows-1252 lacks, encodes to one byte a character.
    const QString wide = QString::fromUtf8(bytes);
    if (cp1252::encode(wide).size() != wide.size())
        std::abort();
    return 0;
}
