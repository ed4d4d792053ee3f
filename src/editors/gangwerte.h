#pragma once
// Hydrograph series: a course of one parameter over the day, value after value at fixed time
// steps, kept as a tab-separated text file per parameter and month in the program directory.
// Never sent to the server.
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

class Prompt;

namespace ganglinie {

using Tabelle = QList<QStringList>;

inline constexpr int kKopfzeilen = 3;
inline constexpr int kSpalten = 10;

// Blanks at both ends removed; every character other than the blank, ".", digits, A … Z,
// a … z and the umlauts becomes "_".
QString nameBereinigen(const QString& name);
// "Ganglinie_{name}_{yyyymm}.txt" for an already cleaned name.
QString dateiname(const QString& name, const QDate& heute);

// Header rows and one empty data row.
Tabelle neueTabelle(const QString& name, const QString& einheit);
// Reads a series file (a tab-separated grid file); at most kSpalten columns. nullopt when it
// does not exist or cannot be read (the reader has said why).
std::optional<Tabelle> laden(const QString& pfad, Prompt& prompt);
// Writes the grid file through a temporary file; false after the writer's message.
bool speichern(const QString& pfad, const Tabelle& t, Prompt& prompt);

std::optional<QDate> datumLesen(const QString& text);
std::optional<QTime> zeitLesen(const QString& text);

// Appends a row after `zeile` (a data row): its time plus `minuten`; past midnight the date
// moves one day on. `datum` is the date picker's date, moved along. Returns the new row's index,
// or nullopt when the row's time cannot be read.
std::optional<int> zeileAnfuegen(Tabelle& t, int zeile, int minuten, QDate& datum);

// Rebuilds "dd.mm.yyyy" from dates written year first (characters 9 … 10, 6 … 7, 1 … 4). Rows
// that still cannot be read stay. Returns the number of rows changed.
int datumsformatReparieren(Tabelle& t);
// True when the date of the last data row cannot be read.
bool letztesDatumFehlerhaft(const Tabelle& t);

// One series for the viewer.
struct Reihe {
    QString name;
    QString art;
    QString einheit;
    QList<QPair<QDateTime, double>> punkte; // in file order
    int fehlerhafteZeilen = 0;              // data rows without a readable time stamp or value
};
std::optional<Reihe> reiheLesen(const QString& pfad, Prompt& prompt);

} // namespace ganglinie
