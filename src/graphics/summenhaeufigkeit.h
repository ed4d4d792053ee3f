#pragma once
// The cumulative-frequency tables of the multi graphic's curves: the overview (one row per
// curve), the interval table of one curve, the report through the report engine
// ("Summenhäufigkeit.lst") and the grid written as spreadsheet ("SUMMENHÄUFIGKEIT.XLS").
#include "graphics/statistik.h"

#include <QList>
#include <QString>
#include <QStringList>

class ReportEngine;
class QObject;
class Prompt;

namespace summenhaeufigkeit {

struct Kurve {
    QString name;
    statistik::SummenTabelle tabelle;
};

struct Tabellen {
    QList<Kurve> kurven;
    int intervalle = 16; // K
    int grenze = 90;     // G in percent
    QString zeitraum;    // the year
    QString betreiber;   // "{Klaerwerk} / {Landkreis}"
};

// Overview grid: header "", "Min.", "Max.", "Mit.", "Anz.", "{G} % - Wert", then one row per curve.
QList<QStringList> uebersicht(const Tabellen& t);
// Interval grid of one curve: header "Stufe #", "Grenzwert", "Anzahl", "Summe", " % ", then K rows.
QList<QStringList> stufen(const Tabellen& t, int kurve);

// The export grid: 7 columns x 300 rows, block i starting at row i x (K + 3): the overview's header
// and the curve's row, then its interval table in columns 1 … 5. Empty cells are empty texts.
constexpr int kExportSpalten = 7;
constexpr int kExportZeilen = 300;
QList<QStringList> exportGrid(const Tabellen& t);

// Prints through the engine: variables, the options dialog, the overview table ":T_Uebersicht",
// then the interval table ":T2" of curve `kurve`. Returns 0, or the engine's negative code (the
// user's cancel is ll::kErrUserAborted); problems the user must read go to prompt.
int drucken(ReportEngine& ll, QObject* window, const Tabellen& t, int kurve, Prompt& prompt);
// Opens the designer on the project with the sample values.
int entwerfen(ReportEngine& ll, QObject* window, Prompt& prompt);

inline const QString kProjekt = QStringLiteral("Summenhäufigkeit.lst");
inline const QString kExportDatei = QStringLiteral("SUMMENHÄUFIGKEIT.XLS");

} // namespace summenhaeufigkeit

namespace summenhaeufigkeit {
// Writes the export grid as a spreadsheet (BIFF) with the writer's messages.
bool exportieren(const Tabellen& t, const QString& datei, Prompt& prompt);
} // namespace summenhaeufigkeit
