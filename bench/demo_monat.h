#pragma once
// The month the monthly benchmarks evaluate.
#include <QDate>

// The latest complete month with 31 days; the demo logbook reaches back to last January, so it
// always holds one.
inline QDate monat31()
{
    QDate m = QDate(QDate::currentDate().year(), QDate::currentDate().month(), 1).addMonths(-1);
    while (m.daysInMonth() != 31)
        m = m.addMonths(-1);
    return m;
}
