/*
 * Builds a demo installation in storage: two plants, their catalogue and settings files, and daily
 * logbooks from 1 January of the previous year through yesterday. Constant tables of parameters,
 * groups and annual columns are turned into file bytes by small encoders, and musterstadtLimits,
 * pumpwerkLimits and serverIni build INI files in memory. The day generators draw from seeded
 * random sequences and feed each day through the formula engine before storing it, so the same
 * tables and seeds always give the same logbooks. installDemo runs all of these inside one storage
 * transaction, in a fixed order.
 */
#include "server/demo.h"
#include "server/demo_rng.h"
#include "protocol/rechte.h"
#include "model/binio.h"
#include "model/catalogue.h"
#include "model/cp1252.h"
#include "model/inifile.h"
#include "model/jparm.h"
#include "server/recompute.h"
#include "server/storage.h"

#include <cmath>
#include <numbers>

namespace server {

namespace {

// Rounds to the given number of decimal places by scaling with 10^decimals; e.g. 3.14159 with 2
// gives round(314.159) = 314, then 314 / 100 = 3.14.
double roundTo(double v, int decimals)
{
    const double f = std::pow(10.0, decimals);
    return std::round(v * f) / f;
}

// ---- catalogue ----------------------------------------------------------------------------

enum : uint8_t { MAX = 0x01, ANZ = 0x02, SUM = 0x04, MIT = 0x08, UEB = 0x10, MIN = 0x20 };
// Summary-row masks built from the flag bits above: concentrations get MAX, ANZ, MIT and MIN;
// volumes swap ANZ for SUM; yes/no flags get only ANZ and SUM. Zero means no summary rows, as used
// for meter readings and the annual-report rows.
constexpr uint8_t kConc = MAX | ANZ | MIT | MIN;
constexpr uint8_t kVolume = MAX | SUM | MIT | MIN;
constexpr uint8_t kFlag = ANZ | SUM;

// One catalogue row as written in the tables below; catalogue() copies each field into a
// ParameterDef.
struct Param {
    int index;
    int group;
    const char* name;
    const char* unit;
    const char* top;
    const char* headA;
    const char* headB;
    // lo and hi go to the lower and upper limits, warnLo and warnHi to the warning band inside
    // them; the annual-report rows use 0 for all four.
    double lo, hi, warnLo, warnHi;
    int decimals;
    // Bitwise OR of the summary flags above.
    uint8_t summary;
    // Empty for values entered by hand; otherwise it refers to other rows by a letter and a
    // five-digit index, and every such index names a row of the same table.
    const char* formula;
};

// Musterstadt: activated sludge, about 30,000 EW. Concentration, load, inflow and performance
// indices are those the role dialogs propose, so the reports find them without configuration.
const Param kMusterstadt[] = {
    // 1 Wetter
    {1, 1, "Wetterschlüssel", "-", "Wetter", "Schlüssel", "", 0, 7, 0, 7, 0, ANZ, ""},
    {2, 1, "Niederschlag", "mm", "Wetter", "Nieder-", "schlag", 0, 150, 0, 60, 1, kVolume, ""},
    {3, 1, "Lufttemperatur", "°C", "Wetter", "Luft-", "temp.", -30, 45, -20, 38, 1, kConc, ""},
    {4, 1, "Regentag (ab 1 mm)", "ja=1", "Wetter", "Regen-", "tag", 0, 1, 0, 1, 0, kFlag, "V00002"},
    {6, 1, "Niederschlag Monatssumme", "mm", "Wetter", "Nieders.", "Monat", 0, 1000, 0, 300, 1, MAX, "S00002"},
    // 2 Zulauf
    {58, 2, "Zählerstand Zulauf", "m³", "Zulauf", "Zähler-", "stand", 0, 9999999, 0, 9999999, 0, 0, ""},
    {61, 2, "Zulaufmenge", "m³/d", "Zulauf", "Menge", "", 0, 40000, 2000, 21000, 0, kVolume, "D00058"},
    {56, 2, "Zulauf minimal", "l/s", "Zulauf", "Q min", "", 0, 300, 10, 150, 1, kConc, ""},
    {57, 2, "Zulauf maximal", "l/s", "Zulauf", "Q max", "", 0, 400, 20, 250, 1, kConc, ""},
    {62, 2, "Zulauf Jahressumme", "m³", "Zulauf", "Summe", "Jahr", 0, 9999999, 0, 9999999, 0, MAX, "S00061"},
    {10, 2, "pH-Wert Zulauf", "-", "Zulauf", "pH", "", 4, 11, 6.5, 9, 2, kConc, ""},
    {11, 2, "Leitfähigkeit Zulauf", "µS/cm", "Zulauf", "Leitf.", "", 100, 5000, 400, 2000, 0, kConc, ""},
    {34, 2, "BSB5 Zulauf", "mg/l", "Zulauf", "BSB5", "", 0, 1500, 50, 800, 0, kConc, ""},
    {37, 2, "CSB Zulauf", "mg/l", "Zulauf", "CSB", "", 0, 3000, 100, 1500, 0, kConc, ""},
    {40, 2, "NH4-N Zulauf", "mg/l", "Zulauf", "NH4-N", "", 0, 150, 5, 80, 1, kConc, ""},
    {43, 2, "NO3-N Zulauf", "mg/l", "Zulauf", "NO3-N", "", 0, 30, 0, 10, 2, kConc, ""},
    {46, 2, "NO2-N Zulauf", "mg/l", "Zulauf", "NO2-N", "", 0, 10, 0, 2, 2, kConc, ""},
    {49, 2, "Pges Zulauf", "mg/l", "Zulauf", "P ges", "", 0, 50, 1, 25, 2, kConc, ""},
    {152, 2, "Nges Zulauf", "mg/l", "Zulauf", "N ges", "", 0, 200, 10, 100, 1, kConc, ""},
    // 3 Zulauf Biologie
    {5, 3, "Temperatur Zulauf Biologie", "°C", "Zul.Bio.", "Temp.", "", 0, 35, 6, 25, 1, kConc, ""},
    {35, 3, "BSB5 Zulauf Biologie", "mg/l", "Zul.Bio.", "BSB5", "", 0, 1000, 30, 500, 0, kConc, ""},
    {38, 3, "CSB Zulauf Biologie", "mg/l", "Zul.Bio.", "CSB", "", 0, 2000, 60, 1000, 0, kConc, ""},
    {41, 3, "NH4-N Zulauf Biologie", "mg/l", "Zul.Bio.", "NH4-N", "", 0, 150, 5, 80, 1, kConc, ""},
    {44, 3, "NO3-N Zulauf Biologie", "mg/l", "Zul.Bio.", "NO3-N", "", 0, 30, 0, 10, 2, kConc, ""},
    {47, 3, "NO2-N Zulauf Biologie", "mg/l", "Zul.Bio.", "NO2-N", "", 0, 10, 0, 2, 2, kConc, ""},
    {50, 3, "Pges Zulauf Biologie", "mg/l", "Zul.Bio.", "P ges", "", 0, 50, 1, 20, 2, kConc, ""},
    {153, 3, "Nges Zulauf Biologie", "mg/l", "Zul.Bio.", "N ges", "", 0, 200, 10, 90, 1, kConc, ""},
    // 4 Ablauf
    {36, 4, "BSB5 Ablauf", "mg/l", "Ablauf", "BSB5", "", 0, 200, 0, 15, 1, kConc | UEB, ""},
    {39, 4, "CSB Ablauf", "mg/l", "Ablauf", "CSB", "", 0, 500, 0, 70, 0, kConc | UEB, ""},
    {42, 4, "NH4-N Ablauf", "mg/l", "Ablauf", "NH4-N", "", 0, 100, 0, 8, 2, kConc | UEB, ""},
    {45, 4, "NO3-N Ablauf", "mg/l", "Ablauf", "NO3-N", "", 0, 50, 0, 15, 2, kConc, ""},
    {48, 4, "NO2-N Ablauf", "mg/l", "Ablauf", "NO2-N", "", 0, 10, 0, 1, 2, kConc, ""},
    {51, 4, "Pges Ablauf", "mg/l", "Ablauf", "P ges", "", 0, 20, 0, 1.5, 2, kConc | UEB, ""},
    {154, 4, "Nges Ablauf", "mg/l", "Ablauf", "N ges", "", 0, 100, 0, 15, 1, kConc | UEB, ""},
    {13, 4, "Sichttiefe Ablauf", "cm", "Ablauf", "Sicht-", "tiefe", 0, 200, 30, 200, 0, kConc, ""},
    {14, 4, "pH-Wert Ablauf", "-", "Ablauf", "pH", "", 4, 11, 6.5, 8.5, 2, kConc, ""},
    {15, 4, "Temperatur Ablauf", "°C", "Ablauf", "Temp.", "", 0, 35, 5, 25, 1, kConc, ""},
    {16, 4, "CSB über Grenzwert", "ja=1", "Ablauf", "CSB", "> GW", 0, 1, 0, 0, 0, kFlag, "V00039"},
    {17, 4, "NH4-N über Grenzwert", "ja=1", "Ablauf", "NH4-N", "> GW", 0, 1, 0, 0, 0, kFlag, "V00042"},
    {18, 4, "Ablaufprobe genommen", "ja=1", "Ablauf", "Probe", "", 0, 1, 0, 1, 0, kFlag, "J00039"},
    {19, 4, "Keine Ablaufprobe", "ja=1", "Ablauf", "keine", "Probe", 0, 1, 0, 1, 0, kFlag, "N00039"},
    // 5 Frachten
    {138, 5, "BSB5-Fracht Zulauf", "kg/d", "Fracht", "BSB5", "Zulauf", 0, 20000, 0, 4000, 0, kVolume, "W00061*W00034/1000"},
    {141, 5, "CSB-Fracht Zulauf", "kg/d", "Fracht", "CSB", "Zulauf", 0, 40000, 0, 8000, 0, kVolume, "W00061*W00037/1000"},
    {148, 5, "Pges-Fracht Zulauf", "kg/d", "Fracht", "P ges", "Zulauf", 0, 1000, 0, 150, 1, kVolume, "W00061*W00049/1000"},
    {144, 5, "Nges-Fracht Zulauf", "kg/d", "Fracht", "N ges", "Zulauf", 0, 5000, 0, 700, 1, kVolume, "W00061*W00152/1000"},
    {139, 5, "BSB5-Fracht Zul. Biologie", "kg/d", "Fracht", "BSB5", "Zul.Bio.", 0, 20000, 0, 3000, 0, kVolume, "W00061*W00035/1000"},
    {142, 5, "CSB-Fracht Zul. Biologie", "kg/d", "Fracht", "CSB", "Zul.Bio.", 0, 40000, 0, 6000, 0, kVolume, "W00061*W00038/1000"},
    {149, 5, "Pges-Fracht Zul. Biologie", "kg/d", "Fracht", "P ges", "Zul.Bio.", 0, 1000, 0, 130, 1, kVolume, "W00061*W00050/1000"},
    {145, 5, "Nges-Fracht Zul. Biologie", "kg/d", "Fracht", "N ges", "Zul.Bio.", 0, 5000, 0, 650, 1, kVolume, "W00061*W00153/1000"},
    {140, 5, "BSB5-Fracht Ablauf", "kg/d", "Fracht", "BSB5", "Ablauf", 0, 2000, 0, 150, 1, kVolume, "W00061*W00036/1000"},
    {143, 5, "CSB-Fracht Ablauf", "kg/d", "Fracht", "CSB", "Ablauf", 0, 5000, 0, 700, 0, kVolume, "W00061*W00039/1000"},
    {150, 5, "Pges-Fracht Ablauf", "kg/d", "Fracht", "P ges", "Ablauf", 0, 200, 0, 15, 2, kVolume, "W00061*W00051/1000"},
    {146, 5, "Nges-Fracht Ablauf", "kg/d", "Fracht", "N ges", "Ablauf", 0, 1000, 0, 150, 1, kVolume, "W00061*W00154/1000"},
    // 6 Leistung
    {160, 6, "Abbauleistung BSB5", "%", "Abbau", "BSB5", "", 0, 100, 90, 100, 1, kConc, "(W00138-W00140)/W00138*100"},
    {161, 6, "Abbauleistung CSB", "%", "Abbau", "CSB", "", 0, 100, 85, 100, 1, kConc, "(W00141-W00143)/W00141*100"},
    {162, 6, "Abbauleistung Pges", "%", "Abbau", "P ges", "", 0, 100, 80, 100, 1, kConc, "(W00148-W00150)/W00148*100"},
    {163, 6, "Abbauleistung Nges", "%", "Abbau", "N ges", "", 0, 100, 70, 100, 1, kConc, "(W00144-W00146)/W00144*100"},
    {166, 6, "Einwohnerwerte (CSB 120 g)", "EW", "Belastung", "EW", "CSB", 0, 200000, 0, 33000, 0, kConc, "W00141/0,12"},
    {165, 6, "Auslastung", "%", "Belastung", "Aus-", "lastung", 0, 500, 0, 100, 1, kConc, "W00166/300"},
    // 7 Biologie
    {20, 7, "Sauerstoff Becken 1", "mg/l", "Biologie", "O2", "BB 1", 0, 15, 0.5, 4, 2, kConc, ""},
    {21, 7, "Sauerstoff Becken 2", "mg/l", "Biologie", "O2", "BB 2", 0, 15, 0.5, 4, 2, kConc, ""},
    {22, 7, "TS Belebung", "g/l", "Biologie", "TS", "", 0, 10, 2, 5, 2, kConc, ""},
    {23, 7, "Schlammvolumen", "ml/l", "Biologie", "SV", "", 0, 1000, 100, 600, 0, kConc, ""},
    {24, 7, "Schlammindex", "ml/g", "Biologie", "ISV", "", 0, 500, 50, 150, 0, kConc, "W00023/W00022"},
    {25, 7, "Rücklaufschlamm", "m³/d", "Biologie", "RS", "", 0, 30000, 0, 15000, 0, kVolume, ""},
    {26, 7, "Überschussschlamm", "m³/d", "Biologie", "ÜS", "", 0, 1000, 0, 300, 0, kVolume, ""},
    // 8 Energie
    {70, 8, "Zählerstand Strom", "kWh", "Energie", "Zähler", "Strom", 0, 9999999, 0, 9999999, 0, 0, ""},
    {71, 8, "Stromverbrauch", "kWh/d", "Energie", "Strom-", "verbr.", 0, 20000, 500, 5000, 0, kVolume, "D00070"},
    {72, 8, "Zählerstand BHKW", "kWh", "Energie", "Zähler", "BHKW", 0, 9999999, 0, 9999999, 0, 0, ""},
    {73, 8, "Stromerzeugung BHKW", "kWh/d", "Energie", "BHKW", "", 0, 10000, 0, 4000, 0, kVolume, "D00072"},
    {74, 8, "Strombezug", "kWh/d", "Energie", "Strom-", "bezug", -5000, 20000, 0, 4000, 0, kVolume, "W00071-W00073"},
    {75, 8, "Eigenversorgung", "%", "Energie", "Eigen-", "vers.", 0, 200, 20, 100, 1, kConc, "W00073/W00071*100"},
    {76, 8, "Faulgasproduktion", "m³/d", "Energie", "Faulgas", "", 0, 5000, 200, 2000, 0, kVolume, ""},
    {77, 8, "Stromverbrauch Jahressumme", "kWh", "Energie", "Strom", "Jahr", 0, 9999999, 0, 9999999, 0, MAX, "S00071"},
    {78, 8, "Spezifischer Stromverbrauch", "kWh/m³", "Energie", "kWh", "je m³", 0, 5, 0.1, 1, 3, kConc, "W00071/W00061"},
    // 9 Chemikalien
    {80, 9, "Fällmittelverbrauch", "l/d", "Chemie", "Fäll-", "mittel", 0, 5000, 0, 1500, 0, kVolume, ""},
    {81, 9, "Fällmittel Monatssumme", "l", "Chemie", "Fällm.", "Monat", 0, 999999, 0, 999999, 0, MAX, "S00080"},
    {84, 9, "Fällmittel je m³", "ml/m³", "Chemie", "Fällm.", "je m³", 0, 1000, 0, 200, 1, kConc, "W00080/W00061*1000"},
    {82, 9, "Polymer", "kg/d", "Chemie", "Polymer", "", 0, 500, 0, 100, 1, kVolume, ""},
    {83, 9, "Kalk", "kg/d", "Chemie", "Kalk", "", 0, 5000, 0, 1000, 0, kVolume, ""},
    // 10 Schlamm
    {90, 10, "Temperatur Faulturm", "°C", "Schlamm", "Temp.", "Faulturm", 0, 60, 33, 40, 1, kConc, ""},
    {91, 10, "Rohschlamm", "m³/d", "Schlamm", "Roh-", "schlamm", 0, 1000, 0, 250, 0, kVolume, ""},
    {92, 10, "TR Faulschlamm", "%", "Schlamm", "TR", "Faulschl.", 0, 15, 1.5, 6, 2, kConc, ""},
    {93, 10, "Entwässerter Schlamm", "t/d", "Schlamm", "entw.", "Schlamm", 0, 200, 0, 40, 1, kVolume, ""},
    {94, 10, "TR entwässerter Schlamm", "%", "Schlamm", "TR", "entw.", 0, 60, 18, 35, 1, kConc, ""},
    {95, 10, "Schlamm-Trockenmasse", "t TR/d", "Schlamm", "Trocken-", "masse", 0, 50, 0, 12, 2, kVolume, "W00093*W00094/100"},
    {96, 10, "Schlammabfuhr Monatssumme", "t", "Schlamm", "Abfuhr", "Monat", 0, 9999, 0, 9999, 1, MAX, "S00093"},
    // 11 Betrieb
    {100, 11, "Betriebsstunden Gebläse", "h", "Betrieb", "Gebläse", "", 0, 72, 0, 48, 1, kVolume, ""},
    {101, 11, "Personal anwesend", "Pers.", "Betrieb", "Personal", "", 0, 30, 0, 15, 0, kConc, ""},
    {102, 11, "Störung", "-", "Betrieb", "Störung", "", 0, 1, 0, 1, 0, kFlag, ""},
    // Annual-report parameters: computed by the annual evaluation, never entered.
    {181, 12, "TW-Tage mit Zulauf", "Tage", "Jahr", "TW-Tage", "", 0, 0, 0, 0, 0, 0, ""},
    {182, 12, "Jahreszulauf", "m³", "Jahr", "Zulauf", "", 0, 0, 0, 0, 0, 0, ""},
    {183, 12, "Jahresschmutzwasser", "m³", "Jahr", "Schmutz-", "wasser", 0, 0, 0, 0, 0, 0, ""},
    {184, 12, "Max. TW-Zulauf", "m³/d", "Jahr", "max. TW", "", 0, 0, 0, 0, 0, 0, ""},
    {185, 12, "Fremdwasseranteil", "%", "Jahr", "Fremd-", "wasser", 0, 0, 0, 0, 1, 0, ""},
    {186, 12, "Schmutzwasser je Tag", "m³/d", "Jahr", "SW/Tag", "", 0, 0, 0, 0, 0, 0, ""},
    {187, 12, "TW-Zulauf", "m³/d", "Jahr", "TW-Zulauf", "", 0, 0, 0, 0, 0, 0, ""},
};

// Group names in group-number order: entry i names group i + 1, matching the group field of the
// kMusterstadt rows (1 to 12).
const char* const kMusterstadtGroups[] = {"Wetter",   "Zulauf",      "Zulauf Biologie", "Ablauf",
                                          "Frachten", "Leistung",    "Biologie",        "Energie",
                                          "Chemikalien", "Schlamm", "Betrieb",         "Jahresbericht"};

// Pumping-station catalogue, in the same form as kMusterstadt, with groups 1 to 5 named by
// kPumpwerkGroups.
const Param kPumpwerk[] = {
    {1, 1, "Wetterschlüssel", "-", "Wetter", "Schlüssel", "", 0, 7, 0, 7, 0, ANZ, ""},
    {2, 1, "Niederschlag", "mm", "Wetter", "Nieder-", "schlag", 0, 150, 0, 60, 1, kVolume, ""},
    {10, 2, "Zählerstand Förderung", "m³", "Förderung", "Zähler", "", 0, 9999999, 0, 9999999, 0, 0, ""},
    {11, 2, "Fördermenge", "m³/d", "Förderung", "Menge", "", 0, 20000, 100, 8000, 0, kVolume, "D00010"},
    {12, 2, "Fördermenge Monatssumme", "m³", "Förderung", "Summe", "Monat", 0, 999999, 0, 999999, 0, MAX, "S00011"},
    {13, 2, "Wasserstand maximal", "cm", "Förderung", "Niveau", "max.", 0, 500, 0, 350, 0, kConc, ""},
    {20, 3, "Betriebsstunden Pumpe 1", "h/d", "Pumpen", "Pumpe 1", "", 0, 24, 0, 24, 1, kVolume, ""},
    {21, 3, "Betriebsstunden Pumpe 2", "h/d", "Pumpen", "Pumpe 2", "", 0, 24, 0, 24, 1, kVolume, ""},
    {22, 3, "Pumpen gleichzeitig", "ja=1", "Pumpen", "beide", "", 0, 1, 0, 1, 0, kFlag, "V00021"},
    {30, 4, "Zählerstand Strom", "kWh", "Energie", "Zähler", "Strom", 0, 9999999, 0, 9999999, 0, 0, ""},
    {31, 4, "Stromverbrauch", "kWh/d", "Energie", "Strom", "", 0, 5000, 0, 800, 0, kVolume, "D00030"},
    {32, 4, "Spezifischer Stromverbrauch", "kWh/m³", "Energie", "kWh", "je m³", 0, 5, 0, 0.3, 3, kConc, "W00031/W00011"},
    {40, 5, "Störung", "-", "Betrieb", "Störung", "", 0, 1, 0, 1, 0, kFlag, ""},
    {41, 5, "Störmeldung erfasst", "ja=1", "Betrieb", "Meldung", "", 0, 1, 0, 1, 0, kFlag, "J00040"},
};
// Entry i names group i + 1 of kPumpwerk.
const char* const kPumpwerkGroups[] = {"Wetter", "Förderung", "Pumpen", "Energie", "Betrieb"};

// Converts a Param table into ParameterDefs in table order, turning the UTF-8 literals into
// QStrings and narrowing index, group and decimals to the ParameterDef widths.
template <size_t N>
QList<ParameterDef> catalogue(const Param (&params)[N])
{
    QList<ParameterDef> defs;
    for (const Param& p : params) {
        ParameterDef d;
        d.index = static_cast<uint16_t>(p.index);
        d.group = static_cast<uint16_t>(p.group);
        d.name = QString::fromUtf8(p.name);
        d.unit = QString::fromUtf8(p.unit);
        d.headTop = QString::fromUtf8(p.top);
        d.headA = QString::fromUtf8(p.headA);
        d.headB = QString::fromUtf8(p.headB);
        d.lowerLimit = p.lo;
        d.upperLimit = p.hi;
        d.lowerWarn = p.warnLo;
        d.upperWarn = p.warnHi;
        // Every demo parameter gets the same precision, 10; only decimals vary per row.
        d.precision = 10;
        d.decimals = static_cast<uint8_t>(p.decimals);
        d.summaryRows = p.summary;
        d.formula = QString::fromUtf8(p.formula);
        defs << d;
    }
    return defs;
}

// Numbers the names from 1 in array order; the third GroupDef member is left default-constructed.
template <size_t N>
QList<GroupDef> groups(const char* const (&names)[N])
{
    QList<GroupDef> out;
    // The i + 1 numbering is what ties a Param's group field to its name here.
    for (size_t i = 0; i < N; ++i)
        out << GroupDef{static_cast<int>(i + 1), QString::fromUtf8(names[i]), {}};
    return out;
}

// ---- settings files -----------------------------------------------------------------------

QByteArray musterstadtLimits()
{
    // An IniFile with an empty path and autosave off is built in memory only and turned into bytes
    // by serialize(); the set lambda takes UTF-8 literals for section and key.
    IniFile ini{QString()};
    ini.setAutoSave(false);
    auto set = [&](const char* s, const char* k, const QString& v) {
        ini.writeString(QString::fromUtf8(s), QString::fromUtf8(k), v);
    };
    set("Anlage", "Einwohner", "28500");
    set("Anlage", "Ausbaugroesse", "30000");
    set("Anlage", "Qmax", "250");
    set("Anlage", "Abgabenummer", "412 006 001 017");
    set("Anlage", "Teilanlage", "Kläranlage Musterstadt");
    set("Anlage", "Nachbarschaft", "17");
    set("Anlage", "Pumpstation", "0");
    set("Monatsbericht", "Nachtzufluss", "16");
    set("Monatsbericht", "Fremdwassertage", "0");
    set("Jahresbericht", "BSB-Limit", "20");
    set("Jahresbericht", "CSB-Limit", "90");
    set("Jahresbericht", "NGes-Limit", "18");
    set("Jahresbericht", "NH4-Limit", "10");
    set("Jahresbericht", "P-Limit", "2");
    // The performance comparison prints these beside the measured values.
    set("Leistungsgrenzen", "LeiGr1", "120");
    set("Leistungsgrenzen", "LeiGr2", "7500");
    set("Leistungsgrenzen", "LeiGr3", "25");
    set("Leistungsgrenzen", "LeiGr4", "1800");
    set("Jahresbericht", "UebStart", "5");
    set("Jahresbericht", "UebEnde", "10");
    set("Jahresbericht", "UeberZeit", "1");
    set("Jahresbericht", "TempIndex", "5");
    set("Jahresbericht", "UeberTemp", "12");
    // Roles 1 to 7 of the inflow measurements; the biology inflow and effluent roles take the next
    // two indices, so 34 gives 35 and 36, and 152 gives 153 and 154. Roles 8 to 12 are written as
    // 0 in all three groups.
    const int zul[12] = {34, 37, 40, 43, 46, 49, 152, 0, 0, 0, 0, 0};
    for (int k = 0; k < 12; ++k) {
        set("Messungen", qPrintable(QStringLiteral("MesZul%1").arg(k + 1)), QString::number(zul[k]));
        set("Messungen", qPrintable(QStringLiteral("MesZulBio%1").arg(k + 1)), QString::number(zul[k] ? zul[k] + 1 : 0));
        set("Messungen", qPrintable(QStringLiteral("MesAbl%1").arg(k + 1)), QString::number(zul[k] ? zul[k] + 2 : 0));
    }
    // Influent loads; as with the measurements, +1 and +2 give the biology-inflow and effluent
    // loads (138, 139, 140 and so on), and the four performance rows are 160 to 163.
    const int fz[4] = {138, 141, 148, 144};
    for (int k = 0; k < 4; ++k) {
        set("Frachten", qPrintable(QStringLiteral("FraZul%1").arg(k + 1)), QString::number(fz[k]));
        set("Frachten", qPrintable(QStringLiteral("FraZulBio%1").arg(k + 1)), QString::number(fz[k] + 1));
        set("Frachten", qPrintable(QStringLiteral("FraAbl%1").arg(k + 1)), QString::number(fz[k] + 2));
        set("Abbauleistung", qPrintable(QStringLiteral("Abbau%1").arg(k + 1)), QString::number(160 + k));
    }
    set("Zulaufmengen", "Zulauf1", "56");
    set("Zulaufmengen", "Zulauf2", "57");
    set("Zulaufmengen", "Zulauf3", "61");
    set("Auslastung", "Auslast1", "165");
    set("Auslastung", "Auslast2", "166");
    set("Textausgabe", "Alias_1", "-|trocken|trocken nach Regen|Regen|Starkregen|Gewitter|Schnee|Schneeschmelze");
    set("Textausgabe", "Alias_102", "nein|ja");
    set("Differenzberechnung", "Par_61", "1");
    set("Differenzberechnung", "Par_71", "1");
    set("Differenzberechnung", "Par_73", "1");
    set("Summenberechnung", "Par_6", "1");
    set("Summenberechnung", "Par_62", "2");
    set("Summenberechnung", "Par_77", "2");
    set("Summenberechnung", "Par_81", "1");
    set("Summenberechnung", "Par_96", "1");
    set("Vergleichsberechnung", "Par_4", "-999,0|1,0:1/0");
    set("Vergleichsberechnung", "Par_16", "-999,0|90,0:1/0");
    set("Vergleichsberechnung", "Par_17", "-999,0|10,0:1/0");
    set("Sauerstoffbedarf", "BSBStufen", "5|10|20|30|31");
    set("Sauerstoffbedarf", "CSBStufen", "30|50|90|120|121");
    set("Sauerstoffbedarf", "NH4Stufen", "1|3|10|20|21");
    set("Nährstoffbelastung", "PgesStufen", "0,5|1,0|2,0|5,0|5,1");
    set("Nährstoffbelastung", "NGesStufen", "8|13|18|35|36");
    // The three computation sections list exactly the rows whose formula starts with the matching
    // letter: Differenzberechnung holds the D rows 61, 71 and 73, Summenberechnung the S rows, and
    // Vergleichsberechnung the V rows 4, 16 and 17. In Summenberechnung the entries with 2 (62 and
    // 77) are the rows the catalogue names as yearly sums.
    return ini.serialize();
}

// The pumping station's settings file, built in memory like musterstadtLimits, with keys spelled
// out as QStringLiterals.
QByteArray pumpwerkLimits()
{
    IniFile ini{QString()};
    ini.setAutoSave(false);
    // Pumpstation 1 here where Musterstadt writes 0.
    ini.writeString(QStringLiteral("Anlage"), QStringLiteral("Pumpstation"), QStringLiteral("1"));
    ini.writeString(QStringLiteral("Anlage"), QStringLiteral("Teilanlage"), QStringLiteral("Pumpwerk Nord"));
    ini.writeString(QStringLiteral("Anlage"), QStringLiteral("Einwohner"), QStringLiteral("6200"));
    ini.writeString(QStringLiteral("Anlage"), QStringLiteral("Qmax"), QStringLiteral("90"));
    ini.writeString(QStringLiteral("Textausgabe"), QStringLiteral("Alias_1"),
            QStringLiteral("-|trocken|trocken nach Regen|Regen|Starkregen|Gewitter|Schnee|Schneeschmelze"));
    ini.writeString(QStringLiteral("Textausgabe"), QStringLiteral("Alias_40"), QStringLiteral("nein|ja"));
    // As for Musterstadt, the computation entries match the formula rows of kPumpwerk: D for 11
    // and 31, S for 12, V for 22.
    ini.writeString(QStringLiteral("Differenzberechnung"), QStringLiteral("Par_11"), QStringLiteral("1"));
    ini.writeString(QStringLiteral("Differenzberechnung"), QStringLiteral("Par_31"), QStringLiteral("1"));
    ini.writeString(QStringLiteral("Summenberechnung"), QStringLiteral("Par_12"), QStringLiteral("1"));
    ini.writeString(QStringLiteral("Vergleichsberechnung"), QStringLiteral("Par_22"), QStringLiteral("-999,0|0,1:1/0"));
    // A pumping station has no laboratory: every role is "not used" rather than "missing".
    for (int k = 1; k <= 12; ++k)
        for (const char* g : {"MesZul", "MesZulBio", "MesAbl"})
            ini.writeString(QStringLiteral("Messungen"), QString::fromLatin1(g) + QString::number(k), QStringLiteral("0"));
    // Every load and performance role is written as 0 for k = 1 to 4.
    for (int k = 1; k <= 4; ++k) {
        for (const char* g : {"FraZul", "FraZulBio", "FraAbl"})
            ini.writeString(QStringLiteral("Frachten"), QString::fromLatin1(g) + QString::number(k), QStringLiteral("0"));
        ini.writeString(QStringLiteral("Abbauleistung"), QStringLiteral("Abbau%1").arg(k), QStringLiteral("0"));
    }
    ini.writeString(QStringLiteral("Zulaufmengen"), QStringLiteral("Zulauf1"), QStringLiteral("0"));
    ini.writeString(QStringLiteral("Zulaufmengen"), QStringLiteral("Zulauf2"), QStringLiteral("0"));
    // The only role that names a row: the third inflow role points to Fördermenge (11), the pumped
    // volume.
    ini.writeString(QStringLiteral("Zulaufmengen"), QStringLiteral("Zulauf3"), QStringLiteral("11"));
    ini.writeString(QStringLiteral("Auslastung"), QStringLiteral("Auslast1"), QStringLiteral("0"));
    ini.writeString(QStringLiteral("Auslastung"), QStringLiteral("Auslast2"), QStringLiteral("0"));
    return ini.serialize();
}

// One column of the annual report: three heading lines, a unit, the catalogue index it draws on,
// and a kind string passed to AnnualColumnDef as it stands.
struct Column {
    const char* h1;
    const char* h2;
    const char* h3;
    const char* unit;
    int index;
    const char* kind;
};

// Musterstadt's annual columns; one index may appear several times with different kinds, such as
// 61 for Sum, Mit and Max.
const Column kJahresSpalten[] = {
    {"Zulauf", "Menge", "Summe", "m³", 61, "Sum"},       {"Zulauf", "Menge", "Mittel", "m³/d", 61, "Mit"},
    {"Zulauf", "Menge", "Maximum", "m³/d", 61, "Max"},   {"TW-Tage", "", "", "Tage", 181, "Anz"},
    {"Jahres-", "zulauf", "", "m³", 182, "Sum"},         {"Schmutz-", "wasser", "", "m³", 183, "Sum"},
    {"Fremd-", "wasser", "Anteil", "%", 185, "Mit"},     {"TW-", "Zulauf", "", "m³/d", 187, "Mit"},
    {"BSB5", "Zulauf", "Mittel", "mg/l", 34, "Mit"},     {"CSB", "Zulauf", "Mittel", "mg/l", 37, "Mit"},
    {"BSB5", "Ablauf", "Mittel", "mg/l", 36, "Mit"},     {"CSB", "Ablauf", "Mittel", "mg/l", 39, "Mit"},
    {"CSB", "Ablauf", "Übersch.", "Anz.", 39, "Ueb"},    {"NH4-N", "Ablauf", "Mittel", "mg/l", 42, "Mit"},
    {"NH4-N", "Ablauf", "Übersch.", "Anz.", 42, "Ueb"},  {"Nges", "Ablauf", "Mittel", "mg/l", 154, "Mit"},
    {"Pges", "Ablauf", "Mittel", "mg/l", 51, "Mit"},     {"Pges", "Ablauf", "Maximum", "mg/l", 51, "Max"},
    {"Strom", "Verbrauch", "Summe", "kWh", 71, "Sum"},   {"Fäll-", "mittel", "Summe", "l", 80, "Sum"},
    {"Schlamm", "entw.", "Summe", "t", 93, "Sum"},
};

// A pumping station's year: what was pumped, how long each pump ran, what it cost in energy and
// how often it failed.
const Column kPumpwerkSpalten[] = {
    {"Förder-", "menge", "Summe", "m³", 11, "Sum"},        {"Förder-", "menge", "Mittel", "m³/d", 11, "Mit"},
    {"Förder-", "menge", "Maximum", "m³/d", 11, "Max"},    {"Nieder-", "schlag", "Summe", "mm", 2, "Sum"},
    {"Wasser-", "stand", "Maximum", "cm", 13, "Max"},      {"Pumpe 1", "Betriebs-", "stunden", "h", 20, "Sum"},
    {"Pumpe 2", "Betriebs-", "stunden", "h", 21, "Sum"},   {"Pumpen", "gleich-", "zeitig", "Tage", 22, "Sum"},
    {"Strom", "Verbrauch", "Summe", "kWh", 31, "Sum"},     {"Strom", "Verbrauch", "Mittel", "kWh/d", 31, "Mit"},
    {"Strom", "je m³", "Mittel", "kWh/m³", 32, "Mit"},     {"Strom", "je m³", "Übersch.", "Anz.", 32, "Ueb"},
    {"Störungen", "", "", "Tage", 40, "Sum"},
};

// Encodes each column as an AnnualColumnDef and concatenates the encoded records in table order,
// with nothing between them.
template <size_t N>
QByteArray jparm(const Column (&columns)[N])
{
    QByteArray out;
    for (const Column& c : columns) {
        AnnualColumnDef d;
        d.heading1 = QString::fromUtf8(c.h1);
        d.heading2 = QString::fromUtf8(c.h2);
        d.heading3 = QString::fromUtf8(c.h3);
        d.unit = QString::fromUtf8(c.unit);
        d.index = static_cast<quint16>(c.index);
        d.kind = QString::fromLatin1(c.kind);
        // Records follow one another directly, so the file's record count and order are those of
        // the table.
        out += d.encode();
    }
    return out;
}

// Installation-wide settings built in memory; the Dateien section names the base name of the
// online table and the binding file that installDemo stores.
QByteArray serverIni()
{
    // Same in-memory IniFile pattern as the limits files.
    IniFile ini{QString()};
    ini.setAutoSave(false);
    auto set = [&](const char* s, const char* k, const char* v) {
        ini.writeString(QString::fromUtf8(s), QString::fromUtf8(k), QString::fromUtf8(v));
    };
    set("Anlage", "Klaerwerk", "Musterstadt");
    set("Anlage", "Landkreis", "Musterkreis");
    set("Personen", "Unterzeichner1", "Betriebsleiter");
    set("Personen", "Unterzeichner2", "Gewässerschutzbeauftragter");
    set("Personen", "Unterzeichner3", "Dienstvorgesetzter");
    set("Personen", "Betriebsleiter", "Klaus Berger");
    set("Personen", "Gewaesserschutz", "Dr. Anna Lindner");
    set("Personen", "Dienstvorgesetzter", "Peter Hofmann");
    set("Personen", "Name1", "Klaus Berger");
    set("Personen", "Name2", "Dr. Anna Lindner");
    set("Personen", "Name3", "Peter Hofmann");
    set("Personen", "Buergermeister", "Maria Schulte");
    set("Dateien", "Eigenüberwachung", "EigUebOnline");
    set("Dateien", "Eigenbindung", "EIGENUEB_BINDUNG.VMR");
    set("Dateien", "InterneVariable", "TAROLOG_VARIABLE.VMR");
    return ini.serialize();
}

// ---- day data -----------------------------------------------------------------------------

struct Weather {
    // Weather key from 1 to 7, stored as parameter 1 (range 0 to 7); Alias_1 in the settings lists
    // eight texts for the values 0 to 7.
    int key = 1;
    double rain = 0;
    double air = 10;
    // Wet marks a rainy or thaw day; Musterstadt's inflow and maximum flow react to it.
    bool wet = false;
};

// Weather of the region: spells of dry and wet days, a seasonal temperature, snow in frost.
std::vector<Weather> weatherSeries(const QDate& from, int days, quint64 seed)
{
    // Seeded, so a given start date, length and seed always give the same series.
    Rng rng(seed);
    std::vector<Weather> out;
    // wasWet keeps the previous day's state for choosing the dry-day key and for the thaw case.
    bool wet = false, wasWet = false;
    for (int i = 0; i < days; ++i) {
        const QDate d = from.addDays(i);
        // Seasonal curve from -1 to 1 that crosses 0 going up at day 110 and peaks about a
        // quarter-year later; the air temperature centres on 9.5 °C there and on 19.5 °C at the
        // peak.
        const double season = std::sin(2.0 * std::numbers::pi * (d.dayOfYear() - 110) / 365.25);
        Weather w;
        // The temperature is drawn before the wet/dry choice on every day, so the draws stay in
        // step from day to day.
        w.air = roundTo(9.5 + 10.0 * season + rng.normal(0, 3.0), 1);
        wasWet = wet;
        // Two-state chain: a wet day stays wet with probability 0.62, a dry day turns wet with
        // 0.22, which gives spells instead of scattered rain.
        wet = wet ? rng.chance(0.62) : rng.chance(0.22);
        w.wet = wet;
        if (wet) {
            // Rain on a wet day is 1 plus a log-normal amount, capped at 80 mm, so it is at least
            // 1.0 mm.
            w.rain = roundTo(std::min(80.0, 1.0 + std::exp(rng.normal(1.4, 0.9))), 1);
            // Frost turns a wet day into key 6; otherwise more than 18 mm gives key 5 (half the
            // time, in the warm part of the year) or key 4, and lighter rain key 3.
            if (w.air < 0.5)
                w.key = 6;
            else if (w.rain > 18)
                w.key = (season > 0.3 && rng.chance(0.5)) ? 5 : 4;
            else
                w.key = 3;
        } else {
            // 15 % of dry days get a trace below 0.8 mm.
            w.rain = rng.chance(0.15) ? roundTo(rng.uniform() * 0.8, 1) : 0.0;
            // Key 2 for the first dry day after a wet one, 1 otherwise.
            w.key = wasWet ? 2 : 1;
            // wasWet is false on day 0, so out.back() is only read when an earlier day exists.
            if (wasWet && out.back().key == 6 && w.air > 2)
                w.key = 7, w.wet = true; // thaw: wet weather without rain
        }
        out.push_back(w);
    }
    return out;
}

// Rounds before storing so the record holds the value as displayed with that many decimals.
void set(DayRecord& r, int index, double v, int decimals) { r.setParam(index, roundTo(v, decimals)); }

// The workstation's engine over a day, exactly as a later recompute on the server runs it, so
// that checking the demo logbook finds no computed value to correct.
void computeDay(const PlantFormulas& pf, DayRecord& day, const DayRecord& prev)
{
    // Messages from the engine are collected in melder and not looked at here.
    formel::SammelMelder melder;
    formel::berechneTag(day, prev, pf.formeln, melder);
}

// Starting readings of the three cumulative meters; each day's amount is added and the running
// total is stored.
struct Meters {
    double inflow = 2345678, power = 1876543, chp = 987654;
};

// The steps of one day of "Musterstadt", each drawing from the one random sequence in the same
// order as ever, so the demo's days stay the same.

// Inflow: dirty water with a weekly rhythm, foreign water rising in winter, rain on top.
// Returns the day's inflow in m³.
double musterstadtInflow(DayRecord& r, Rng& rng, const Weather& w, double season, bool weekend, double& wetness,
                         Meters& m)
{
    // Soil wetness decays to 55 % per day and gains the day's rain: 10 mm then two dry days gives
    // 10, 5.5, 3.03.
    wetness = wetness * 0.55 + w.rain;
    // Dirty water near 4300 m³/d on weekdays, 10 % less on weekends, with 4 % noise.
    const double dirty = 4300 * (weekend ? 0.9 : 1.0) * (1 + rng.normal(0, 0.04));
    // Foreign water is 1500 m³/d at season 0, about 2100 at the winter trough and about 900 at the
    // summer peak.
    const double foreign = 1500 - 600 * season + rng.normal(0, 80);
    // A thaw day (key 7) adds 3000 m³; the total is rounded and capped at 21000, the upper warning
    // value of row 61.
    const double q = std::round(std::min(21000.0, dirty + foreign + 260 * wetness + (w.key == 7 ? 3000 : 0)));
    m.inflow += q;
    set(r, 58, m.inflow, 0);
    // m³/d to l/s: 86 400 s per day and 1000 l per m³, so 8640 m³/d gives 100 l/s.
    const double qMean = q / 86.4;
    set(r, 56, qMean * (0.42 + rng.normal(0, 0.03)), 1);
    set(r, 57, std::min(250.0, qMean * (1.65 + rng.normal(0, 0.08)) + (w.wet ? 30 : 0)), 1);
    set(r, 10, 7.6 + rng.normal(0, 0.15), 2);
    set(r, 11, 1150 - 2.0 * wetness * 10 + rng.normal(0, 60), 0);
    // Only the meter reading 58 is stored; the day's amount in row 61 is left to its D formula in
    // computeDay.
    return q;
}

// Loads are steady; concentrations follow the dilution. Returns the wastewater temperature.
double musterstadtAnalyses(DayRecord& r, Rng& rng, double q, double season, bool weekend, bool labDay)
{
    // The COD load is roughly constant (3350 kg/d, 12 % less on weekends); dilution alone sets the
    // concentrations.
    const double csbLoad = 3350 * (weekend ? 0.88 : 1.0) * (1 + rng.normal(0, 0.08));
    // kg/d × 1000 / (m³/d) gives mg/l: 3350 kg/d in 6700 m³/d is 500 mg/l.
    const double dil = 1000.0 / q;
    const double csbZ = csbLoad * dil, bsbZ = csbZ * (0.47 + rng.normal(0, 0.02));
    // Total nitrogen and phosphorus follow the same pattern from fixed loads; ammonium is a fixed
    // 64 % of total nitrogen.
    const double nZ = 330 * (1 + rng.normal(0, 0.06)) * dil, nh4Z = nZ * 0.64, pZ = 52 * (1 + rng.normal(0, 0.07)) * dil;
    // The wastewater temperature is written and returned on every day; the effluent temperature
    // and the cold penalty depend on it.
    const double temp = 12.5 + 6.0 * season + rng.normal(0, 0.5);
    set(r, 5, temp, 1);
    // The rows below, with their random draws, only exist on lab days, so a day without a lab
    // result consumes fewer numbers from rng.
    if (labDay) {
        set(r, 34, bsbZ, 0);
        set(r, 37, csbZ, 0);
        set(r, 40, nh4Z, 1);
        set(r, 43, 0.4 + rng.uniform() * 0.8, 2);
        set(r, 46, 0.05 + rng.uniform() * 0.15, 2);
        set(r, 49, pZ, 2);
        set(r, 152, nZ, 1);
        set(r, 35, bsbZ * 0.72, 0);
        set(r, 38, csbZ * 0.7, 0);
        set(r, 41, nh4Z * 0.97, 1);
        set(r, 44, 0.5 + rng.uniform() * 0.8, 2);
        set(r, 47, 0.06 + rng.uniform() * 0.15, 2);
        set(r, 50, pZ * 0.88, 2);
        set(r, 153, nZ * 0.92, 1);

        // Effluent: nitrification suffers in the cold, a rare upset doubles everything.
        const double upset = rng.chance(0.012) ? 2.6 : 1.0;
        // Degrees below 10 °C; each adds 0.9 mg/l to effluent ammonium, so 8 °C adds 1.8.
        const double cold = temp < 10 ? (10 - temp) : 0;
        set(r, 36, std::max(1.0, rng.normal(4.5, 1.4) * upset), 1);
        set(r, 39, std::max(8.0, rng.normal(31, 6) * upset), 0);
        set(r, 42, std::max(0.05, (0.35 + 0.9 * cold + std::abs(rng.normal(0, 0.4))) * upset), 2);
        set(r, 45, std::max(0.5, rng.normal(6.5, 1.5)), 2);
        set(r, 48, std::max(0.01, rng.normal(0.12, 0.05)), 2);
        set(r, 51, std::max(0.1, rng.normal(0.55, 0.15) * upset), 2);
        set(r, 154, std::max(3.0, (r.param(42) + r.param(45) + r.param(48) + rng.normal(2.0, 0.4))), 1);
    }
    return temp;
}

// Biology, sludge and energy.
void musterstadtOperation(DayRecord& r, Rng& rng, double q, double temp, bool weekend, Meters& m)
{
    // Weekends skip the manual readings (visibility, pH, oxygen, sludge) and the staff count.
    if (!weekend) {
        set(r, 13, std::clamp(rng.normal(75, 15), 20.0, 120.0), 0);
        set(r, 14, 7.2 + rng.normal(0, 0.12), 2);
        set(r, 20, 1.8 + rng.normal(0, 0.3), 2);
        set(r, 21, 1.9 + rng.normal(0, 0.3), 2);
        set(r, 22, 3.4 + rng.normal(0, 0.25), 2);
        set(r, 23, 380 + rng.normal(0, 45), 0);
        set(r, 101, 4 + static_cast<int>(rng.uniform() * 3), 0);
    }
    set(r, 15, temp - 0.4 + rng.normal(0, 0.2), 1);
    set(r, 25, q * 0.9 + rng.normal(0, 200), 0);
    set(r, 26, 95 + rng.normal(0, 15), 0);

    // Power grows by 0.09 kWh per m³ above 6000 m³/d: 8000 m³ gives 2830 kWh before noise.
    const double power = std::round(2650 + 0.09 * (q - 6000) + rng.normal(0, 120));
    // CHP generation is clamped to at least 600 kWh and to at most 200 kWh below consumption.
    const double chp = std::round(std::clamp(rng.normal(1500, 180), 600.0, power - 200));
    // Meter rows 70 and 72 get running totals; rows 71 and 73 come from their D formulas.
    m.power += power;
    m.chp += chp;
    set(r, 70, m.power, 0);
    set(r, 72, m.chp, 0);
    set(r, 76, chp / 1.9 + rng.normal(0, 25), 0);
    set(r, 80, std::max(0.0, rng.normal(420, 40)), 0);
    set(r, 82, weekend ? 0 : rng.normal(28, 4), 1);
    // Lime is dosed on about 3 % of days and otherwise not written.
    if (rng.chance(0.03))
        set(r, 83, rng.normal(600, 80), 0);
    set(r, 90, 37.2 + rng.normal(0, 0.4), 1);
    set(r, 91, 165 + rng.normal(0, 15), 0);
    set(r, 92, 3.2 + rng.normal(0, 0.2), 2);
    // Dewatered sludge is produced on weekdays; on weekends it is written as 0 and its dry-solids
    // share is left out.
    if (!weekend) {
        set(r, 93, rng.normal(24, 3), 1);
        set(r, 94, 26 + rng.normal(0, 1.5), 1);
    } else {
        set(r, 93, 0, 1);
    }
    set(r, 100, 21 + rng.normal(0, 1.5), 1);
    set(r, 102, rng.chance(0.03) ? 1 : 0, 0);

}

// Generates and stores Musterstadt's logbook from from through yesterday, one day at a time; the
// settings and catalogue formulas in pf are applied to each day before it is stored.
void musterstadtDays(Storage& db, int plant, const QDate& from, const QDate& yesterday, const PlantFormulas& pf)
{
    // Inclusive count: from equal to yesterday gives 1 day.
    const int n = static_cast<int>(from.daysTo(yesterday)) + 1;
    // The same weather seed as pumpwerkDays, so both plants see the same weather.
    const auto weather = weatherSeries(from, n, 0x4D757374657273ull);
    // A separate, fixed sequence for all other values; its draw order is what keeps the demo days
    // the same.
    Rng rng(20240101);
    Meters m;
    // The logbook has no day before its first: that day's meter differences come out 0, as the
    // workstation computes them.
    DayRecord prev;
    double wetness = 0; // soil saturation: inflow stays high for a few days after rain
    for (int i = 0; i < n; ++i) {
        const QDate d = from.addDays(i);
        const Weather& w = weather[i];
        const double season = std::sin(2.0 * std::numbers::pi * (d.dayOfYear() - 110) / 365.25);
        const bool weekend = d.dayOfWeek() >= 6;
        // On weekends the short-circuit skips the chance draw; on weekdays 4 % of days have no lab
        // result.
        const bool labDay = !weekend && !rng.chance(0.04);
        DayRecord r;
        r.setDate(d);

        set(r, 1, w.key, 0);
        set(r, 2, w.rain, 1);
        set(r, 3, w.air, 1);
        // The order inflow, analyses, operation is also the order of draws from rng.
        const double q = musterstadtInflow(r, rng, w, season, weekend, wetness, m);
        const double temp = musterstadtAnalyses(r, rng, q, season, weekend, labDay);
        musterstadtOperation(r, rng, q, temp, weekend, m);

        // Some values are simply not written down.
        for (int idx : {3, 10, 11, 13, 23, 76, 90})
            if (rng.chance(0.02))
                r.setParam(idx, kMissing);

        // The previous day is needed for the meter differences and the running sums.
        computeDay(pf, r, prev);
        db.putDay(plant, d, r);
        // prev holds the computed record, so the next day's formulas see today's derived values
        // too.
        prev = r;
    }
}

// Same loop as musterstadtDays, with the pumping station's values written inline.
void pumpwerkDays(Storage& db, int plant, const QDate& from, const QDate& yesterday, const PlantFormulas& pf)
{
    const int n = static_cast<int>(from.daysTo(yesterday)) + 1;
    const auto weather = weatherSeries(from, n, 0x4D757374657273ull); // same region, same weather
    // Its own fixed seed, so the station's draws do not depend on how many Musterstadt drew.
    Rng rng(777);
    double meter = 812345, power = 254321, wetness = 0;
    DayRecord prev;
    for (int i = 0; i < n; ++i) {
        const QDate d = from.addDays(i);
        const Weather& w = weather[i];
        DayRecord r;
        r.setDate(d);
        set(r, 1, w.key, 0);
        set(r, 2, w.rain, 1);
        // Wetness decays by half per day here and raises both the pumped volume and the water
        // level.
        wetness = wetness * 0.5 + w.rain;
        // The volume is capped at 7700 m³/d.
        const double q = std::round(std::min(7700.0, 1250 + 120 * wetness + rng.normal(0, 60)));
        meter += q;
        set(r, 10, meter, 0);
        set(r, 13, std::min(340.0, 120 + 8 * wetness + rng.normal(0, 10)), 0);
        const double hours = q / 320.0; // one pump moves about 320 m³/h
        // Above 20 h, pump 2 takes the excess and pump 1 runs 20 h: 7680 m³ gives 24 h, so 20 h
        // and 4 h. Otherwise pump 2 runs 0.5 h on 10 % of days, taken from pump 1's hours.
        const double p2 = hours > 20 ? hours - 20 : (rng.chance(0.1) ? 0.5 : 0.0);
        set(r, 20, std::min(24.0, hours - p2), 1);
        set(r, 21, p2, 1);
        // About 0.085 kWh per m³; only the meter total is stored, and row 31 comes from its
        // formula.
        const double kwh = std::round(q * 0.085 + rng.normal(0, 6));
        power += kwh;
        set(r, 30, power, 0);
        set(r, 40, rng.chance(0.02) ? 1 : 0, 0);
        // The only value the station sometimes leaves unwritten is the water level.
        if (rng.chance(0.02))
            r.setParam(13, kMissing);
        // Computed against the previous day, as in musterstadtDays.
        computeDay(pf, r, prev);
        db.putDay(plant, d, r);
        prev = r;
    }
}

// The online self-monitoring table the demo installation starts with: the twelve month columns,
// then the item key (column 14), the item text (15) and its unit (16); the binding of the
// Musterstadt plant ties each item to the internal variable holding its monthly figure.
struct OnlineItem {
    // Item key, placed in the template's key column and at the end of each binding row.
    const char* key;
    const char* text;
    const char* unit;
    // Internal variable number, placed in the fourth field of the item's binding row.
    int variable;
};
// The row order here sets the template row order and the binding row numbers, starting at 1.
const OnlineItem kOnlineItems[] = {
    {"Q_GES", "Abwassermenge im Monat", "m³", 6},
    {"Q_TW", "Tageszufluss bei Trockenwetter", "m³/d", 2},
    {"TW_TAGE", "Trockenwettertage", "d", 1},
    {"FW_ANT", "Fremdwasseranteil", "%", 9},
    {"EW", "Einwohnerwerte", "EW", 10},
    {"BSB_ZU", "BSB5 Zulauf Mittelwert", "mg/l", 40},
    {"BSB_AB", "BSB5 Ablauf Mittelwert", "mg/l", 43},
    {"CSB_ZU", "CSB Zulauf Mittelwert", "mg/l", 47},
    {"CSB_AB", "CSB Ablauf Mittelwert", "mg/l", 50},
    {"NH4_AB", "NH4-N Ablauf Mittelwert", "mg/l", 64},
    {"NGES_AB", "Nges Ablauf Mittelwert", "mg/l", 71},
    {"PGES_AB", "Pges Ablauf Mittelwert", "mg/l", 57},
    {"BSB_ABB", "Abbauleistung BSB5", "%", 26},
    {"TAGE", "Erfasste Tage", "d", 92},
};

// Builds the online table as tab-separated CP-1252 text with CRLF line ends: one heading line,
// then one row per item.
QByteArray onlineTemplate()
{
    QStringList lines;
    // 17 heading cells: twelve months, two empty, then key, text and unit.
    QStringList head = {"Januar", "Februar", "März", "April", "Mai", "Juni", "Juli", "August", "September",
                        "Oktober", "November", "Dezember", "", "", "Kennung", "Bezeichnung", "Einheit"};
    lines << head.join(QLatin1Char('\t'));
    for (const OnlineItem& it : kOnlineItems) {
        QStringList row;
        // Fourteen empty cells (twelve months and the two unnamed columns) put the key at column
        // 14, counting from 0.
        for (int m = 0; m < 14; ++m)
            row << QString();
        row << QString::fromUtf8(it.key) << QString::fromUtf8(it.text) << QString::fromUtf8(it.unit);
        lines << row.join(QLatin1Char('\t'));
    }
    // The trailing CRLF also ends the last row.
    return cp1252::encode(lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
}

// Writes exactly 100 binding rows; rows past the number of items are placeholders with variable 0
// and no text or key.
QByteArray onlineBinding()
{
    QString out;
    // Item row r reads text, r, r, variable, key: the first is "Abwassermenge im
    // Monat\t1\t1\t6\tQ_GES".
    for (int r = 1; r <= 100; ++r) {
        const int n = static_cast<int>(std::size(kOnlineItems));
        if (r <= n) {
            const OnlineItem& it = kOnlineItems[r - 1];
            // The chained arg calls fill %1, then both %2, then %3 and %4.
            out += QStringLiteral("%1\t%2\t%2\t%3\t%4\r\n").arg(QString::fromUtf8(it.text)).arg(r).arg(it.variable).arg(QString::fromUtf8(it.key));
        } else {
            // A placeholder row keeps its row number twice, with the text and key fields left
            // empty.
            out += QStringLiteral("\t%1\t%1\t0\t\r\n").arg(r);
        }
    }
    // Encoded as CP-1252 like the template.
    return cp1252::encode(out);
}

} // namespace


// Creates both demo plants, their files and their logbooks in a single db.transaction call; today
// sets the span of data.
void installDemo(Storage& db, const QDate& today)
{
    // The data start on 1 January of the previous year and end yesterday, so there are at least
    // 365 days.
    const QDate first(today.year() - 1, 1, 1);
    const QDate yesterday = today.addDays(-1);
    // Installation files come first, then Musterstadt with its days and settings, then Pumpwerk
    // Nord with its days.
    db.transaction([&] {
        db.putFile(kInstallation, QStringLiteral("SERVER.INI"), serverIni());
        db.putFile(kInstallation, QStringLiteral("EigUebOnline_neu.TXT"), onlineTemplate());

        // The catalogue and settings bytes are encoded once and used both for storing and for
        // plantFormulas, so the days are computed from exactly the files stored.
        const QByteArray msXnam = xnam::encodeFile(catalogue(kMusterstadt));
        const QByteArray msXgrup = xgrup::encodeFile(groups(kMusterstadtGroups));
        const QByteArray msLimits = musterstadtLimits();
        const int ms = db.addPlant(QStringLiteral("Musterstadt"), first, today);
        db.putFile(ms, QStringLiteral("XNAM32.VMR"), msXnam);
        db.putFile(ms, QStringLiteral("XGRUP.VMR"), msXgrup);
        db.putFile(ms, QStringLiteral("LIMITS.INI"), msLimits);
        db.putFile(ms, QStringLiteral("JPARM32.VMR"), jparm(kJahresSpalten));
        db.putFile(ms, QStringLiteral("EIGENUEB_BINDUNG.VMR"), onlineBinding());
        // The days need the plant id from addPlant, so they follow it.
        musterstadtDays(db, ms, first, yesterday, plantFormulas(msXnam, msXgrup, msLimits));
        // Only Musterstadt gets the demo settings, written after its days.
        installDemoSettings(db, ms, today, first);

        // Same steps for the pumping station, without an online binding or demo settings.
        const QByteArray pwXnam = xnam::encodeFile(catalogue(kPumpwerk));
        const QByteArray pwXgrup = xgrup::encodeFile(groups(kPumpwerkGroups));
        const QByteArray pwLimits = pumpwerkLimits();
        const int pw = db.addPlant(QStringLiteral("Pumpwerk Nord"), first, today);
        db.putFile(pw, QStringLiteral("XNAM32.VMR"), pwXnam);
        db.putFile(pw, QStringLiteral("XGRUP.VMR"), pwXgrup);
        db.putFile(pw, QStringLiteral("LIMITS.INI"), pwLimits);
        db.putFile(pw, QStringLiteral("JPARM32.VMR"), jparm(kPumpwerkSpalten));
        // Its formulas come from its own catalogue and limits, not Musterstadt's.
        pumpwerkDays(db, pw, first, yesterday, plantFormulas(pwXnam, pwXgrup, pwLimits));
    });
}

} // namespace server
