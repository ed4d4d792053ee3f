#pragma once
// The annual report as texts: per column its headings, month values, statistic kind, year value,
// previous year and difference; the effluent table with its stages; the plant lines. The drawn
// page and the spreadsheet export place these same texts, so both always show the same figures.
#include "reports/annual/jahresauswertung.h"
#include "reports/annual/jparm.h"

#include <QString>
#include <QStringList>
#include <QVector>
#include <array>
#include <optional>

class Arbeitsstand;

struct JahresSpalte {
    AnnualColumnDef def;
    QStringList monate;  // months 1 … letzterMonat
    QString artText;     // the statistic kind, blank for 183 and 185
    QString jahr;
    QString vorjahr;     // empty without a previous year's record
    QString differenz;
};

struct AblaufZeile {
    QString label;
    std::array<QString, 7> zellen;
};

// Plant and signatory texts of the header and the signatories' block.
struct JahresKopf {
    QString anlagenzeile;   // "{Klaerwerk} / {Landkreis} -- Teilanlage : {sub-plant}"
    QString abgabe;         // "Abgabe-Nr. {Abgabenummer}"
    QString einwohner;      // "Angeschlossene Einwohner ca. {Einwohner}", empty below 1
    QString klaerwerk;
    QStringList unterzeichner; // the three signatory lines' "{name}  - {role}" parts

    static JahresKopf aus(Arbeitsstand& stand);
};

struct JahresTabelle {
    int jahr = 0;
    int letzterMonat = 0;
    bool pumpstation = false;
    QVector<JahresSpalte> spalten;
    bool ablaufTabelle = false; // plants only
    std::array<QString, 7> ablaufKoepfe{};
    QVector<AblaufZeile> ablauf;
};

namespace jahresbericht {

inline const QString kFussnote1 =
    QStringLiteral(" *  = Wert wurde wegen NICHT vorhandener TW-Zuläufe geschätzt und so aus dem Monatsbericht übernommen");
inline const QString kFussnote2 = QStringLiteral(" ¹  = MONATS-Schmutzwasserzulauf (wird nicht zur Berechnung des JSW herangezogen)");
inline const QString kFussnote3 = QStringLiteral(" ²  = Jahreschmutzwasser (berechnet aus dem Jahres-TW-Zulauf)");

// Fixed notation with `decimals` places and a decimal comma; "0" for what is not a number.
QString zahl(double v, int decimals);

// Stages come from SBNB_Jahr with the stage tables of LIMITS.INI; its messages go to the prompt.
JahresTabelle tabelleBauen(const JahresAuswertung& a, const QVector<AnnualColumnDef>& spalten,
                           const std::optional<YearStatistics>& vorjahr, const ParameterCatalogue& katalog,
                           const RoleIndices& rollen, const JahresGrenzen& grenzen, const IniFile& limits,
                           Prompt& prompt);

// The annual report after the preparation, as the windows and tarolog-report all make it: the
// column list JPARM, the inputs, the evaluation and the table. fehlgeschlagen after the messages
// when the column list cannot be read or the evaluation failed.
struct Bericht {
    bool fehlgeschlagen = true;
    JahresEingaben eingaben;
    JahresAuswertung auswertung;
    JahresTabelle tabelle;
};
Bericht berichtErstellen(Arbeitsstand& stand, int jahr, const Vorbereitung& v);

} // namespace jahresbericht
