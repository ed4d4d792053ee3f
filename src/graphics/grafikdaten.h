#pragma once
// The day series a graphic draws: up to seven parameters over one month or one year, with the
// weather key of every day. Loaded from the month files of the cache (the year joined into
// DATA_{year}.zzz), or built directly in tests and benchmarks.
#include "session/auswahl.h"

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVector>
#include <optional>

class Arbeitsstand;
class ParameterCatalogue;

namespace grafik {

constexpr int kMaxKurven = 7;
constexpr int kJahr = 13; // "month" number of the whole year

struct Kurve {
    int index = 0;
    QString name;
    QString einheit;
    int dezimalen = 1;
    GraphicSetting skala; // mode -1 counts as 0
    QVector<double> werte; // one per day of the period, −999.0 = missing
};

struct Daten {
    int monat = 1;   // 1 … 12, or kJahr
    int jahr = 2000;
    QVector<int> wetter; // weather key per day
    QList<Kurve> kurven;

    bool jahresModus() const { return monat == kJahr; }
    QDate von() const;
    QDate bis() const;
    int tage() const; // days of the period (28 … 31, 365 or 366)
    // "{month name} {year}" or "{year}".
    QString titel() const;
};

// The curves: the first seven parameters of the graphic selection in index order when the main
// window shows "Auswahl" for "Grafik", else the current parameter alone. Indices outside
// 1 … 249 are dropped.
QList<int> kurvenWaehlen(const auswahl::GraphicSettings& settings, bool auswahlGrafik, int aktuellerParameter);

// An empty period (every value missing, weather key 0) with the curves' names, units and scales.
Daten leereDaten(const ParameterCatalogue& catalogue, const auswahl::GraphicSettings& settings,
                 const QList<int>& kurven, int monat, int jahr);

// Fills the period's days from day records back to back (a month file or joined months). Days
// the file lacks stay missing. Records of other days are skipped. letzterDatentag: the last day
// the server holds; a day up to it that the file lacks makes the result say the data are
// incomplete. Returns the messages for the log ("Monatsdaten sind nicht vollständig !").
QStringList werteEintragen(Daten& d, const QByteArray& datei, const QDate& letzterDatentag);

// Fetches the month file (or the twelve of the year, joined into DATA_{year}.zzz in the working
// directory) and fills the days. nullopt with the German reason when nothing can be drawn:
// "Für dieses Auswahl-Datum ist keine grafische Darstellung möglich !", "Monatsdaten nicht
// gefunden !", a failed fetch. hinweise receives what only goes to the log.
std::optional<Daten> laden(Arbeitsstand& s, const QList<int>& kurven, int monat, int jahr, QString& grund,
                           QStringList* hinweise = nullptr);

} // namespace grafik
