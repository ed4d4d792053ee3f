#pragma once
// The monthly evaluation: one calendar month of a plant's day records turned into the monthly
// result — dry-weather days, the minimum dry-weather inflow and the foreign-water share, the
// statistics of every parameter, loads, population equivalents, utilisation, the inputs of the
// performance comparison and the load stages. The monthly report window, the monthly-tables
// window and tarolog-report all run this one routine; the window only chooses the wording of
// its messages (Fenster).
//
//   MonatsEingaben in = MonatsEingaben::aus(stand, 3, 2026, Fenster::Monatsbericht);
//   MonatsEntscheidungen e = MonatsEntscheidungen::fragen(stand.prompt(), in.limits, in.fenster, 3, 2026);
//   e.fremdAuswahl = TFo_Fremd::auswahl(this); // the selection dialog (ui/fremd.h); empty: keep
//   MonatsAuswertung a = Monat_Auswerten(in, e, stand.prompt());
//   if (a.beendet) { a.ergebnis.toBytes(); a.motxt; }   // what the window may store
//
// Before calling, the caller has fetched the month file (ServerLink::Monat_Holen) and the stored
// results of the previous and the current month (monatsbericht::holen, previous month first).
// Every decision comes from MonatsEntscheidungen, in the order the operator knows from the window;
// the messages shown are also kept, in order, in MonatsAuswertung::meldungen.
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

// The foreign-water share the evaluation proposes, for the decision to keep it.
struct FremdwasserVorschlag {
    double prozent = 0.0;
    double minimum = 0.0;  // weekday-restricted dry-weather minimum, l/s
    double zulauf = 0.0;   // total inflow of its day, m³/d
    int tag = 0;           // day of month, 0 = estimated
};

enum class Schaetzung { Minimum, Tagesmittel };

// What the operator decides while a month is evaluated, each by its meaning. The windows ask
// the operator (MonatsEntscheidungen::fragen); tarolog-report passes its fixed policy. A member
// left empty decides No / cancel.
struct MonatsEntscheidungen {
    // A stored result of the month exists: show it instead of computing anew.
    std::function<bool()> gespeicherteZeigen;
    // The total inflow lacks days: project its sum onto the days read.
    std::function<bool()> zulaufHochrechnen;
    // No dry-weather minimum was found: enter estimates.
    std::function<bool()> schaetzwerteEingeben;
    // The estimate itself (l/s or m³/d), proposed from the previous month; 0 when cancelled.
    std::function<double(Schaetzung, double vorschlag)> schaetzwert;
    // The daily estimate came back 0: ask for it once more.
    std::function<bool()> schaetzungWiederholen;
    // The estimated night inflow in l/s; nullopt when cancelled.
    std::function<std::optional<double>()> nachtzufluss;
    // The proposed foreign-water share: keep it (false: choose the minimum's day anew).
    std::function<bool(const FremdwasserVorschlag&)> fremdwasserBeibehalten;
    // The selection dialog "Fremdwasserberechnung".
    FremdAuswahl fremdAuswahl;
    // Asked at every pass of a repeated decision; true ends the evaluation unfinished (a caller
    // without a user stops a dialogue that would never end).
    std::function<bool()> abbrechen;

    // The window's questions, in the order the operator knows them, through the prompt.
    static MonatsEntscheidungen fragen(Prompt& prompt, const IniFile* limits, Fenster fenster, int month, int year);
};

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

// Messages go through the prompt; every decision comes from e.
MonatsAuswertung Monat_Auswerten(const MonatsEingaben& in, const MonatsEntscheidungen& e, Prompt& prompt);
// The window's way: the operator decides through the prompt (MonatsEntscheidungen::fragen).
MonatsAuswertung Monat_Auswerten(const MonatsEingaben& in, Prompt& prompt);

// The path every monthly report takes, the windows' and tarolog-report's alike, in two steps:
// monatsdatenHolen fetches the month file and the stored results of the previous and the current
// month (a failed transfer of a result is shown through the prompt); empty, or why the month file
// could not be fetched. monatAuswerten then takes the inputs from the working state and runs the
// evaluation, the pump evaluation for a pumping station.
QString monatsdatenHolen(Arbeitsstand& stand, int month, int year);
MonatsAuswertung monatAuswerten(Arbeitsstand& stand, int month, int year, Fenster fenster, const MonatsEntscheidungen& e);

// A pumping station: the month's statistics only, no questions, nothing to store.
MonatsAuswertung Pumpe_Auswerten(const MonatsEingaben& in, Prompt& prompt);

// The preset of the night inflow from LIMITS.INI as written ("16" without one), comma for point.
QString nachtzuflussVorgabe(const IniFile* limits);
// The text of a number question about a month: "{month name} {year}:" above the question.
QString monatsFrage(int month, int year, const QString& frage);
