#pragma once
// Load stages: a plant's mean outflow concentrations graded in five stages per substance
// (1 best … 5), and the two combined grades, oxygen demand "SB" (BSB, CSB, NH4-N) and nutrient
// load "NB" (N-Ges, P-Ges). The stage limits are plant settings in LIMITS.INI, read again at
// every grading.
//
//   StufenWerte w{bsb, csb, nh4, pges, nges};           // mean outflow concentrations, mg/l
//   StufenErgebnis s = stufen::SBNB_Stufen(limits, w, prompt);
//   s.sb = {BSB, CSB, NH4-N, SB}, s.nb = {N-Ges, P-Ges, NB} — whole numbers held as doubles,
//   the layout the monthly result stores at its end.
//
// Messages ("Fehler 1 in <InitStufen> !" …) go through the prompt; a faulty stage text never
// stops a grading.
#include <QString>
#include <array>

class IniFile;
class Prompt;

// The limits of one substance: five numbers, of which the first four grade.
struct StageTable {
    std::array<double, 5> limit{};
};

// Input of a grading, in this order.
struct StufenWerte {
    double bsb = 0.0;
    double csb = 0.0;
    double nh4 = 0.0;
    double pges = 0.0;
    double nges = 0.0;
};

struct StufenErgebnis {
    std::array<double, 4> sb{1, 1, 1, 1}; // BSB, CSB, NH4-N, SB
    std::array<double, 3> nb{1, 1, 1};    // N-Ges, P-Ges, NB
};

// The five stage tables of a plant as LIMITS.INI holds them.
struct StufenGrenzen {
    StageTable bsb, csb, nh4, pges, nges;
};

namespace stufen {

// Section, key and default text of each substance.
struct StufenSchluessel {
    const char* section;
    const char* key;
    const char* defaultText;
};
inline constexpr StufenSchluessel kBsb{"Sauerstoffbedarf", "BSBStufen", "5|10|20|30|31"};
inline constexpr StufenSchluessel kCsb{"Sauerstoffbedarf", "CSBStufen", "30|50|90|120|121"};
inline constexpr StufenSchluessel kNh4{"Sauerstoffbedarf", "NH4Stufen", "1|3|10|20|21"};
inline constexpr StufenSchluessel kPges{"Nährstoffbelastung", "PgesStufen", "0,5|1,0|2,0|5,0|5,1"};
inline constexpr StufenSchluessel kNges{"Nährstoffbelastung", "NGesStufen", "8|13|18|35|36"};

// Parses "l1|l2|l3|l4|l5" (decimal comma or point) into the table. Positions the text does not
// reach keep their values; an empty part stops with "Fehler 1 in <InitStufen> !", a part that is
// no number sets its position to 0 with "Fehler 2 in <InitStufen> !".
void InitStufen(const QString& text, StageTable& table, Prompt& prompt);
// Splits a stage text into up to five texts for the stage fields of the comparison dialogs. An
// empty text leaves them unchanged; a "|" at the start of a part shows
// "Fehler 1 in <InitStufenStr> !" and stops.
void InitStufenStr(const QString& text, std::array<QString, 5>& texts, Prompt& prompt);

// 1 … 5; equal to a limit stays in the lower stage, and with limits out of order the last
// exceeded limit decides. A value that is not finite grades as stage 1, like a missing one.
int stufe(double value, const StageTable& table);
// Nearest whole number, halves to the even neighbour.
double rundeGerade(double v);

// Reads the five tables (tables start at 0 before parsing). ok is false when LIMITS.INI exists
// but cannot be read.
StufenGrenzen grenzenLesen(const IniFile& limits, Prompt& prompt, bool* ok = nullptr);
StufenErgebnis bewerten(const StufenGrenzen& grenzen, const StufenWerte& werte);

// Grading of a month or a comparison period. "Fehler in SBNB_Stufen" when the settings file
// cannot be read (all stages stay 1).
StufenErgebnis SBNB_Stufen(const IniFile& limits, const StufenWerte& werte, Prompt& prompt);
// The same for the annual means; its message is "Fehler in SBNB_Jahr".
StufenErgebnis SBNB_Jahr(const IniFile& limits, const StufenWerte& jahresWerte, Prompt& prompt);

} // namespace stufen
