// libFuzzer target: the INI reader, which reads SERVER.INI and LIMITS.INI from the server and
// the settings files on disk. What it read writes out and reads back to the same keys and values.
#include "model/inifile.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {
[[noreturn]] void differs(const char* what, const QString& a, const QString& b)
{
    std::fprintf(stderr, "%s: \"%s\" / \"%s\"\n", what, qPrintable(a), qPrintable(b));
    std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    IniFile first{QString()};
    first.setAutoSave(false);
    first.loadData(bytes);
    IniFile again{QString()};
    again.setAutoSave(false);
    again.loadData(first.serialize());
    // A section without keys carries nothing; every key and value must come back.
    QStringList all = first.sections() + again.sections();
    all.removeDuplicates();
    for (const QString& s : all) {
        if (again.keys(s) != first.keys(s))
            differs(qPrintable("keys of [" + s + "]"), first.keys(s).join('|'), again.keys(s).join('|'));
        for (const QString& k : first.keys(s))
            if (again.readString(s, k) != first.readString(s, k))
                differs("value", first.readString(s, k), again.readString(s, k));
    }
    return 0;
}
