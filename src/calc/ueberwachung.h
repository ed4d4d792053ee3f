#pragma once
// Permit compliance as the water authority judges it: the official inspection results of a
// plant, each judged against the plant's permit values (LIMITS.INI) by the rules of the federal
// wastewater ordinance — the limit's significant digits, the 4-of-5 rule over the last three
// years, COD through four times the TOC of the same sample, nitrogen only inside its window.
// One evaluation for the window, the report program, the month-end closing and the server's
// notice at entry; none of them includes a widget.
#include "model/dayrecord.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

struct PlantValues;
struct ExceedanceSettings;
struct RoleIndices;
class ParameterCatalogue;
class IniFile;

namespace ueberwachung {

// The parameters an inspection names. TOC has no limit of its own: it stands in for the COD.
enum class Parameter { BSB5, CSB, TOC, NH4N, NGes, PGes };
inline constexpr int kParameterCount = 6;

enum class Probenart { QualifizierteStichprobe, Mischprobe2h, Mischprobe24h };
inline constexpr int kProbenartCount = 3;

QString parameterName(Parameter p);                     // "BSB5", "CSB", "TOC", "NH4-N", "Nges", "Pges"
std::optional<Parameter> parameterFromName(const QString& text); // also "BSB", "NH4", "N-ges", "P-ges" …
QString probenartName(Probenart k);                     // "qualifizierte Stichprobe" …
std::optional<Probenart> probenartFromName(const QString& text); // also "QS", "2h", "24h"
bool isNitrogen(Parameter p);

// One official result ("Behördliche Überwachung"), as the server keeps it.
struct Befund {
    qint64 id = 0; // the server's number; 0 for one not yet stored
    QDate datum;
    Parameter parameter = Parameter::CSB;
    double wert = 0.0; // mg/l
    Probenart probe = Probenart::QualifizierteStichprobe;
    std::optional<double> temperatur; // effluent temperature in °C, where known
    QString bemerkung;

    bool operator==(const Befund&) const = default;
};

// The plant's permit values and the window in which nitrogen limits count.
struct Grenzwerte {
    std::optional<double> limit[kParameterCount]; // none: no permit value (9999/999 in LIMITS.INI)
    bool nachMonaten = true;                      // false: by the effluent temperature
    int monatVon = 5, monatBis = 10;
    double temperatur = 12.0;

    std::optional<double> of(Parameter p) const { return limit[static_cast<int>(p)]; }
    static Grenzwerte from(const PlantValues& plant, const ExceedanceSettings& window);
    // Reads both from a LIMITS.INI as the workstation fetched or the server keeps it.
    static Grenzwerte fromLimits(const IniFile& limits);
    // Whether a nitrogen limit counts on this day at this temperature (unknown: it counts).
    bool stickstoffFenster(const QDate& day, std::optional<double> temperatur) const;
};

// One result as one line of the server's text ("id;TT.MM.JJJJ;CSB;97,5;2;12,5;Bemerkung"; the
// sample kind as its number 0 … 2, an unknown temperature empty). The remark keeps no ';' or
// line break. A line that is not one gives nullopt and the German reason.
QString toLine(const Befund& e);
std::optional<Befund> fromLine(const QString& line, QString* reason = nullptr);

enum class Urteil { NichtBewertet, Eingehalten, EingehaltenNach4aus5, NichtEingehalten };
QString urteilText(Urteil u); // "eingehalten", "eingehalten nach 4-aus-5-Regel", "nicht eingehalten", "nicht bewertet"

struct Bewertung {
    Urteil urteil = Urteil::NichtBewertet;
    std::optional<double> grenzwert;
    double verglichen = 0.0;          // the value as compared: rounded, the TOC's stand-in where it helped
    bool ueberToc = false;            // met through four times the TOC of the same sample
    double ueberschreitungProzent = 0.0; // for a miss: by how much the limit was exceeded
    std::vector<int> betrachtet;      // for a value above the limit: the earlier results the rule looked at (indices)
    QString grund;                    // why a result was not assessed
};

// The value as the authority compares it: rounded to the limit's significant digits, at least two.
double gerundet(double wert, double grenzwert);
// The decimals that rounding keeps (may be negative for limits like 1000).
int stellen(double grenzwert);

// Judges every result; the answer has one entry per result, in the same order. The order of the
// input does not matter: the rule looks at the dates.
std::vector<Bewertung> bewerten(const std::vector<Befund>& ergebnisse, const Grenzwerte& grenzwerte);

// ---------------------------------------------------------------------------------------------
// Self-monitoring values at entry

// The permit parameter a catalogue index plays through the plant's effluent roles (MesAbl), or
// none — loads, volumes and every other parameter are never compared with a permit value.
std::optional<Parameter> parameterOfIndex(int index, const RoleIndices& roles);

struct Ueberschreitung {
    Parameter parameter = Parameter::CSB;
    int index = 0;
    double grenzwert = 0.0;
    double wert = 0.0;
    QDate datum;
    // "Überwachungswert CSB 90 mg/l überschritten: 97 mg/l am 12.12.2026"
    QString text() const;
};

// The effluent values of a day that lie above their permit value, inside the nitrogen window
// (the temperature taken from the day's TempIndex parameter). `nur`: look at this index only.
std::vector<Ueberschreitung> ueberschreitungen(const DayRecord& tag, const RoleIndices& roles, const Grenzwerte& g,
                                               int temperaturIndex, int nur = 0);

// What the main window says at once when the value just typed for `index` lies above its permit
// value: the texts of ueberschreitungen() for that index, the limits and window from LIMITS.INI.
QStringList hinweiseBeiEingabe(const DayRecord& tag, int index, const IniFile& limits, const RoleIndices& roles);

} // namespace ueberwachung
