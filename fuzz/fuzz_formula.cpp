// libFuzzer target: the formula engine, which evaluates the catalogue's formulas (from the
// server's XNAM32.VMR) on every saved day. Any formula text, on any day values, must end with a
// number or the missing value, never a crash or a hang.
#include "calc/Formel.h"
#include "model/dayrecord.h"
#include "model/workdir.h"

#include <QDir>
#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = [] {
        // Messages about bad formulas are logged; the log goes to a scratch directory.
        WorkDir::set(QDir::tempPath());
        return true;
    }();
    (void)ready;
    // The first 16 bytes give two values of the day and of the day before, the rest is the formula.
    DayRecord heute, gestern;
    double a = 1.5, b = -2.0;
    if (size >= 16) {
        std::memcpy(&a, data, 8);
        std::memcpy(&b, data + 8, 8);
        data += 16;
        size -= 16;
    }
    heute.setParam(1, a);
    heute.setParam(2, b);
    gestern.setParam(1, b);
    const QString text = QString::fromLatin1(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    formel::Berechnung(heute, gestern, QStringLiteral("$F") + text + u'$', size % 2 == 0, 3, nullptr);
    return 0;
}
