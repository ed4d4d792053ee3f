#pragma once
// The Hessian annual self-monitoring report: one calendar year of day records and the parameter
// mapping laid out in a 100 × 100 grid, saved as EKVO_{year}.XLS and EKVO_{year}.TXT. The window
// and `tarolog-report ekvo` run the same steps:
//
//   EkvoJahr j = ekvo::jahrLesen(WorkDir::file("STATDAT.ZZZ"), year, prompt);
//   Grid g = ekvo::berichtFuellen(eingaben, j);
//   ekvo::berichtSpeichern(g, workdir, year, prompt);
#include "output/grid.h"
#include "model/dayrecord.h"
#include "model/roleindices.h"
#include "regulatory/ekvo.h"

#include <QString>
#include <QStringList>
#include <QVector>
#include <optional>

class Arbeitsstand;
class ParameterCatalogue;
class Prompt;

// The day values of the year as far as they could be read.
struct EkvoJahr {
    int jahr = 0;
    QVector<QVector<double>> werte; // parameter n at werte[n - 1], one value per day read
    int tage = 0, twTage = 0, nassTage = 0;
    QVector<bool> trocken;          // per day read: dry-weather day
    bool gelesen = false;           // false: the period file was missing
};

struct EkvoEingaben {
    int jahr = 0;
    QString anlage, betreiber, abgabenummer, qmaxText, einwohnerText;
    RoleIndices rollen;
    const ParameterCatalogue* katalog = nullptr;
    std::optional<EkvoKonfiguration> konfig; // nullopt: no mapping file
    int klassen = 16;
    double grenze = 90.0;
};

namespace ekvo {

// Reads 1 January … 31 December from the period file. Messages: "Statistikdatei {path} nicht
// gefunden !", "Monatsdaten sind nicht vollständig !", "Falsches Datum in Statistikdatei !" (the
// days read so far stay).
EkvoJahr jahrLesen(const QString& statdat, int jahr, Prompt& prompt);

// The report grid (100 columns × 100 rows).
Grid berichtFuellen(const EkvoEingaben& e, const EkvoJahr& j);

// What the window and tarolog-report both load for a year's report. jahrHolen: the period file
// STATDAT.ZZZ from January up to the last month the logbook holds (the link's code, < 0 failed).
// eingaben: plant, operator, discharge number, Qmax and inhabitants (LIMITS.INI [Anlage]), roles,
// catalogue, sum classes and limit from the working state; the mapping is the caller's.
int jahrHolen(Arbeitsstand& stand, int jahr);
EkvoEingaben eingaben(Arbeitsstand& stand, int jahr, const QString& anlage);

// Lines of the list box: "->" label, index 1, choice, index 2, index 3.
QStringList listenZeilen(const EkvoKonfiguration& k);

// EKVO_{year}.XLS and EKVO_{year}.TXT (tab, from row 0 and column 0) in dir.
QString xlsName(int jahr);
QString txtName(int jahr);

} // namespace ekvo
