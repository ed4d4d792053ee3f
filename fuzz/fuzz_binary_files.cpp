// libFuzzer target: the fixed-size binary files read on every connection and every write check:
// the rights table RECHTE.VMR, the catalogue XNAM32.VMR and a day record. None may crash on any
// content, and what was read writes out and reads back the same.
#include "protocol/rechte.h"
#include "model/catalogue.h"
#include "model/dayrecord.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));

    rechte::RightsTable rights;
    if (rechte::readFile(bytes, rights).ok) {
        rechte::RightsTable back;
        if (!rechte::readFile(rights.toFile(), back).ok)
            std::abort();
        for (int e = 1; e <= rechte::kEntries; ++e)
            if (back.level(e) != rights.level(e))
                std::abort();
    }

    if (const auto defs = xnam::decodeFile(bytes)) {
        const auto back = xnam::decodeFile(xnam::encodeFile(*defs));
        if (!back || back->size() != defs->size())
            std::abort();
        for (qsizetype i = 0; i < defs->size(); ++i)
            if ((*back)[i].index != (*defs)[i].index || (*back)[i].name != (*defs)[i].name)
                std::abort();
    }

    DayRecord day;
    if (day.fromBytes(bytes)) {
        (void)day.date();
        DayRecord back;
        if (!back.fromBytes(day.toBytes()))
            std::abort();
        if (std::memcmp(back.v.data(), day.v.data(), sizeof(double) * DayRecord::kValues) != 0)
            std::abort();
    }
    return 0;
}
