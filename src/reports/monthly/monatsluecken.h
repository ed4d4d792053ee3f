#pragma once
// What a month's reports need and the logbook lacks, listed before the month is closed: days
// without the values the monthly evaluation reads (weather key, daily inflow), lab values of the
// report's measurement set that the month has not a single value of, and the findings of the
// server's check (values outside their limits or warning limits, computed values that differ
// from a recomputation). The month is closed all the same; the plant decides.
#include "model/dayrecord.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <vector>

class ParameterCatalogue;
struct RoleIndices;
namespace formel {
class FormulaSet;
}

struct MonatsLuecken {
    QList<int> ohneTag;         // days of the month without a record
    QList<int> ohneWetter;      // days without a weather key 1 … 7
    QList<int> ohneZulauf;      // days without a daily inflow (role Zulauf3)
    QStringList ohneLaborwerte; // lab parameters (inflow and outflow set) without any value
    QStringList befunde;        // the check's findings, one line each

    bool leer() const;
    // The short form for the closing's line: "3 Tage ohne Zulaufmenge, 1 Wert außerhalb der
    // Grenzen"; empty when nothing is lacking.
    QString kurz() const;
    // The full list, one line per entry, with the days by date.
    QStringList zeilen(int month, int year) const;
};

// Records of a month file whose date lies in the month, in file order. A file that cannot be
// read gives none.
std::vector<DayRecord> monatsdateiTage(const QString& path, int month, int year);

// vortag: the last day of the previous month (the check recomputes day 1 from it); may be null.
MonatsLuecken monatsLuecken(const std::vector<DayRecord>& tage, const DayRecord* vortag, int month, int year,
                            const RoleIndices& rollen, const ParameterCatalogue& katalog,
                            const formel::FormulaSet& formeln);

// The sentence a monthly report says for a month that is not over on `heute` (its days are still
// being entered, so the evaluation would only find the month incomplete); empty for a past month.
QString monatLaeuftNoch(int month, int year, const QDate& heute);
// The question that follows it where the evaluation can still be run on the days so far.
inline const QString kTrotzdemAuswerten = QStringLiteral("Wollen Sie die bisher eingetragenen Tage trotzdem auswerten ?");
