#pragma once
// The monthly evaluation: one calendar month of a plant's day records turned into the monthly
// result — dry-weather days, the minimum dry-weather inflow and the foreign-water share, the
// statistics of every parameter, loads, population equivalents, utilisation, the inputs of the
// performance comparison and the load stages. The monthly report window, the monthly-tables
// window and tarolog-report all run this one routine; the window only chooses the wording of
// its messages (Fenster).
//
//   MonatsEingaben in = MonatsEingaben::aus(stand, 3, 2026, Fenster::Monatsbericht);
//   in.fremdAuswahl = TFo_Fremd::auswahl(this); // the selection dialog (ui/fremd.h); empty: keep
//   MonatsAuswertung a = Monat_Auswerten(in, stand.prompt());
//   if (a.beendet) { a.ergebnis.toBytes(); a.motxt; }   // what the window may store
//
// Before calling, the caller has fetched the month file (ServerLink::Monat_Holen) and the stored
// results of the previous and the current month (monatsbericht::holen, previous month first).
// Every question goes through the prompt, in the order the operator knows from the window; the
// messages shown are also kept, in order, in MonatsAuswertung::meldungen.
#include "calc/stufen.h"
#include "model/dayrecord.h"
#include "model/roleindices.h"
#include "model/monthresult.h"

#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <optional>

class Arbeitsstand;
class IniFile;
class ParameterCatalogue;
class Prompt;

// Which window asks: the monthly report and the monthly tables word some messages differently.
enum class Fenster { Monatsbericht, Monatstabellen };

// LIMITS.INI [Monatsbericht] as the evaluation reads it, at every evaluation.
struct MonatsEinstellungen {
    int fremdwassertage = 0;                    // 0 Mo–Fr, 1 Mo–Sa, 2 every day
    int rg14 = 2;                               // 0 dry weather only, 1 dry weather if any, 2 all
    bool cb16 = false;                          // comparison means replace the month statistics
    QString nachtzufluss = QStringLiteral("16"); // preset of the night-inflow question, as written

    static MonatsEinstellungen lesen(const IniFile& limits);
};

// One row of the foreign-water selection list: the dry-weather days with a minimum inflow value.
struct FremdZeile {
    QString tag;    // "Mo", "Sa *" (* = not a weekday the minimum is searched on)
    QString datum;  // "3.2.2026"
    QString wert;   // l/s, one decimal
    QString zulauf; // m³/d, one decimal
};
// The selection dialog "Fremdwasserberechnung": the chosen row, or nullopt for
// "Alten Wert beibehalten".
using FremdAuswahl = std::function<std::optional<int>(const QList<FremdZeile>& zeilen)>;

struct MonatsEingaben {
    int month = 0;
    int year = 0;
    QString monatsdatei;                          // path of the month file
    const ParameterCatalogue* katalog = nullptr; // warning limits by index; may be null
    RoleIndices rollen;
    // Discharge limits (LIMITS.INI [Jahresbericht]) and the design size in EW.
    double bsbLimit = 9999.0, csbLimit = 9999.0, nh4Limit = 9999.0, pLimit = 9999.0, ngesLimit = 9999.0;
    double ausbaugroesse = 30000.0;
    const IniFile* limits = nullptr;  // [Monatsbericht] and the stage limits; read at every use
    bool fremdwasserAutomatisch = true; // TAROLOG.INI [Monatsbericht] Fremdwasserberechnung ≠ 0
    Fenster fenster = Fenster::Monatsbericht;
    FremdAuswahl fremdAuswahl;
    // Asked at every pass of the foreign-water dialogue; true ends the evaluation unfinished (a
    // caller without a user stops a dialogue that would never end).
    std::function<bool()> abbrechen;

    // Everything from the working state: month file of the current plant, catalogue, roles,
    // plant values, LIMITS.INI, TAROLOG.INI's choice of the minimum.
    static MonatsEingaben aus(Arbeitsstand& stand, int month, int year, Fenster fenster);
};

// Running maximum, sum and count of one inflow measurement.
struct Sammler {
    double maximum = 0.0;
    double summe = 0.0;
    int anzahl = 0;
    void add(double v)
    {
        if (anzahl == 0 || v > maximum)
            maximum = v;
        summe += v;
        ++anzahl;
    }
};

struct MinimumTracker {
    double wert = 99999.9;  // l/s
    double zulauf = 0.9;    // Zulauf3 of its day, m³/d
    int tag = 0;            // day of month, 0 = none / estimated
};

struct MonatsAuswertung {
    // Working data the windows show.
    std::array<DayRecord, 31> tage{};     // slot d − 1 holds the record dated day d
    std::array<bool, 31> trockenwetter{}; // dry-weather flag per slot
    std::array<ParamStat, MonthResult::kParams> stat{};

    int twTage = 0, regenTage = 0, ohneSchluessel = 0, tageGelesen = 0;
    int tageMitZulauf = 0, twTageMitZulauf = 0;
    double twSummeZulauf3 = 0.0;
    double twMaxZulauf3 = 0.0;
    int tagTwMaxZulauf3 = 0;
    double twMaxZulauf2 = 0.0;
    int tagTwMaxZulauf2 = 0;
    MinimumTracker minimumWochentag; // weekday-restricted
    MinimumTracker minimum;          // unrestricted
    std::array<Sammler, 6> zulaufTw{}, zulaufSonst{}; // preferred inflow list: dry weather / other days
    bool geschaetzt = false;
    bool minimumGefunden = false;

    double nachtzufluss = 0.0;
    double fremdwasserProzent = 0.0;
    double fremdwasserMenge = 0.0;
    double twTagesMittel = 0.0;
    double monatsschmutzwasser = 0.0;
    double einwohnerwerte = 0.0;
    double auslastung = 0.0;
    std::array<double, 4> frachtZulauf{}, frachtZulaufBio{}, frachtAblauf{}; // BSB, CSB, P-Ges, N-Ges
    std::array<double, 4> abbau{};
    std::array<double, 7> zulaufAmMaxTag{};
    StufenErgebnis stufen;
    QList<FremdZeile> fremdZeilen;

    // Outcome.
    bool fehler = false;        // the error flag: the report window draws no overview
    bool beendet = false;       // false: ended early (month file missing or short, > 31 records,
                                // a dialogue stopped); nothing of it may be stored
    bool nurUebersicht = false; // a stored result is shown, nothing recomputed
    bool neu = false;           // the window asks to store the result when it closes
    MonthResult ergebnis;       // what the window stores (the stored result when only shown)
    QByteArray motxt;           // the month text (from the stored record when only shown)
    QStringList meldungen;      // every message shown, in order
};

MonatsAuswertung Monat_Auswerten(const MonatsEingaben& in, Prompt& prompt);

// A pumping station: the month's statistics only, no questions, nothing to store.
MonatsAuswertung Pumpe_Auswerten(const MonatsEingaben& in, Prompt& prompt);

// The night-inflow question: the preset from LIMITS.INI, asked until a number comes back.
// −1 when cancelled.
double nachtzuflussFragen(const IniFile* limits, Prompt& prompt, QStringList* meldungen = nullptr, int month = 0,
                          int year = 0);
// The text of a number question about a month: "{month name} {year}:" above the question.
QString monatsFrage(int month, int year, const QString& frage);
