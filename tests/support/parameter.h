#pragma once
// A catalogue entry for tests that build a small plant of their own: index, group, name,
// formula (empty: entered), hard and warning limits.
#include "model/catalogue.h"

inline ParameterDef testParameter(int index, int group, const char* name, const char* formula, double lo = 0,
                                  double hi = 1e7, double wlo = 0, double whi = 1e7)
{
    ParameterDef d;
    d.index = static_cast<uint16_t>(index);
    d.group = static_cast<uint16_t>(group);
    d.name = QString::fromUtf8(name);
    d.unit = QStringLiteral("-");
    d.formula = QString::fromLatin1(formula);
    d.lowerLimit = lo;
    d.upperLimit = hi;
    d.lowerWarn = wlo;
    d.upperWarn = whi;
    d.precision = 10;
    return d;
}
