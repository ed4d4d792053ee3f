// libFuzzer target: the RTF reader of the remarks editor, which opens files from the server and
// any file an operator picks. Whatever it reads must write out and read back to the same text.
#include "model/rtf.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const rtf::Dokument d = rtf::lesen(bytes);
    if (d.absaetze.isEmpty())
        std::abort();
    const rtf::Dokument wieder = rtf::lesen(rtf::schreiben(d));
    if (wieder.text() != d.text())
        std::abort();
    return 0;
}
