#pragma once
// The performance comparison of neighbouring plants: a period of up to twelve months summed up
// from the stored monthly results only (no day records), graded in load stages, printed on a
// self-drawn page or handed to the report engine. Both windows and `tarolog-report
// leistungsvergleich` run the same steps:
//
//   LeistungsEingaben e = …;                         // period, sampling kinds, choices
//   if (auto f = leistung::zeitraumFehler(e)) …;    // the period message, nothing fetched
//   auto erg = leistung::aggregieren(e, quelle, limits, prompt);   // nullopt: message shown
//   leistung::periodeSchreiben(*erg, WorkDir::file("LEISTUNG32.VMR"), prompt);
//   leistung::umrechnungenFragen(e, *erg, prompt);
//   LeistungsBericht b{…};  auto zeilen = leistung::berichtZeilen(b);   // page and engine
//
// The period record keeps the layout of a monthly result: every field at the offset it has
// there, filled with the period's figure.
#include "calc/stufen.h"
#include "output/pagewriter.h"
#include "output/grid.h"
#include "model/monthresult.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <array>
#include <functional>
#include <optional>
#include <vector>

class Arbeitsstand;
class ServerLink;
class IniFile;
class PageCanvas;
class QObject;
class ReportEngine;
class Prompt;
struct RoleIndices;

struct LeistungsEingaben {
    int startMonat = 11, startJahr = 0;
    int endMonat = 10, endJahr = 0;
    // Sampling kind of BSB, CSB, NH4, NO3, NO2, Pges: 2, 24 or 0 (sample).
    std::array<int, 6> probenart{2, 2, 2, 2, 2, 2};
    int probenartNges = 2;
    bool nurSommer = true;   // nitrogen compounds only May … October
    int rg7 = 0;             // BSB inflow: 0 Zulauf, 1 Zul.Biologie
    int rg8 = 0;             // nitrogen inflow: 0 NH4-N, 1 N-Ges
    int rg9 = 1;             // P inflow: 0 Zulauf, 1 Zul.Biologie
    // Defaults: November of last year … October of this year.
    static LeistungsEingaben standard(int diesesJahr);
};

// A count-weighted mean; no value when nothing was counted.
struct Mittel {
    double summe = 0.0;
    int anzahl = 0;
    void add(double wert, int n)
    {
        summe += wert * n;
        anzahl += n;
    }
    std::optional<double> wert() const
    {
        return anzahl > 0 ? std::optional<double>(summe / anzahl) : std::nullopt;
    }
};

struct LeistungsErgebnis {
    MonthResult periode; // the record written to LEISTUNG32.VMR
    int monate = 0;
    Mittel fraZul, fraZulBio, twTag, ew;
    std::array<Mittel, 3> fraAbl;        // BSB, P-Ges, N-Ges
    std::array<Mittel, 4> abbau;
    std::array<Mittel, 6> zulauf;        // BSB, CSB, N-Ges, P-Ges, BSB biology, NH4-N
    std::array<Mittel, 7> ablauf;        // BSB, CSB, NH4-N, NO3-N, NO2-N, P-Ges, N-Ges
    std::array<int, 7> ueberschreitungen{};
    std::array<std::optional<double>, 7> maxAblauf{};
    std::optional<double> maxZulauf2, maxZulauf3;
    std::optional<double> fremdwasser;   // mean share, %
    std::optional<double> twJahr;        // annual dry-weather inflow, m³/a
    double jahresZulauf = 0.0;           // annual total inflow, m³/a (extrapolated)
    StufenErgebnis stufen;
    bool bsbUmrechnung = false;          // BSB inflow × 1.5
    bool pUmrechnung = false;            // P inflow × 1.25
};

// The stored result of one month, nullopt when none is stored.
using MonatsQuelle = std::function<std::optional<MonthResult>(int month, int year)>;

namespace leistung {

inline constexpr const char* kPeriodenDatei = "LEISTUNG32.VMR";
inline constexpr const char* kTextDatei = "LEISTXT.VMR";

// The period message, or nullopt when the period is usable.
std::optional<QString> zeitraumFehler(const LeistungsEingaben& e);
// "Sie haben keinen BSB-Zulauf !" … when a substance has neither inflow role; empty when all are
// there. rg9 is fixed to the one P inflow that exists when only one does.
QString rollenFehler(const RoleIndices& roles, int* rg9 = nullptr);
// A pumping station stores no monthly results; the comparison is refused with this text.
QString pumpstationMeldung();

// Months are asked for from the first to the last; a month without stored result shows
// "Der Monatsbericht für {Monat} ist nicht vorhanden ! …" and stops (nullopt).
std::optional<LeistungsErgebnis> aggregieren(const LeistungsEingaben& e, const MonatsQuelle& quelle,
                                             const IniFile& limits, Prompt& prompt);
// The fetching source: "RM" per month through the local cache file.
MonatsQuelle serverQuelle(ServerLink& link);
// Writes the one-record file (temporary name, renamed); "Gesamt-Leistungsbericht konnte nicht
// geschrieben werden !" on failure.
bool periodeSchreiben(const LeistungsErgebnis& erg, const QString& path, Prompt& prompt);
// The conversion questions and the missing-nitrogen messages; sets the marks in erg.
void umrechnungenFragen(const LeistungsEingaben& e, LeistungsErgebnis& erg, Prompt& prompt);

// The report texts: "{code}@{text}@{second text}" per line, Windows-1252.
struct LeistText {
    QString text;
    QString zweiter = QStringLiteral(" ");
    bool fehlerhaft = false; // line without "@"
};
QHash<QString, LeistText> texteLesen(const QByteArray& data);
// The texts an installation starts with; written to the working directory when it has none.
QByteArray standardTexte();

// Limits of the dialog page "Grenzwerte" and what else the report prints.
struct LeistungsBericht {
    LeistungsEingaben eingaben;
    LeistungsErgebnis ergebnis;
    std::array<QString, 4> grenzwerte{QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("25"),
                                      QStringLiteral("0")};
    QString anlage, teilanlage, kreis;
    double einwohner = 0.0;    // design EW ("Ausbau")
    std::optional<QHash<QString, LeistText>> texte; // nullopt: the text file is missing
};

// One line of the report: code, texts, unit, limit, measured value, count, sampling kind.
struct BerichtZeile {
    QString code;
    QString text, zweiter;
    QString einheit, grenzwert, messwert, anzahl, probe;
    bool ueberschrift = false;
};
std::vector<BerichtZeile> berichtZeilen(const LeistungsBericht& b);
QString zeitraumText(const LeistungsEingaben& e);
QString stufenText(const StufenErgebnis& s, bool sb);

// The self-drawn portrait page.
void seiteZeichnen(PageCanvas& canvas, const LeistungsBericht& b);
// The portrait area the page is laid out for (window, printer and PDF).
inline constexpr PaperSize kSeitenflaeche{190.0, 277.0};

// Reads LeiGr1 … 4, RG7, RG8 from [Leistungsgrenzen]; true when every limit is a number above 0.
bool einstellungenLesen(const IniFile& limits, LeistungsBericht& b, LeistungsEingaben& e);
// Said when einstellungenLesen finds a limit missing: which limits, and where they are entered.
inline const QString kOhneGrenzwerte =
    QStringLiteral("Bitte stellen Sie noch Ihre Grenzwerte ein !\r\nAbwasserzufluß und Tageszufluß bei TW, "
                   "Fremdwasseranteil und BSB-Fracht werden im Fenster „Berichte / Leistungsvergleich "
                   "KA-Nachbarschaften“ auf der Seite „Grenzwerte“ eingetragen.");

// Stage grid column → key: every cell must be a number ("Falsche Angabe in {substance} Stufe
// {row}" otherwise, nothing stored); stored as "l1|l2|l3|l4|l5".
bool stufenSpeichern(IniFile& limits, const stufen::StufenSchluessel& key, const QString& substanz,
                     const std::array<QString, 5>& zellen, Prompt& prompt);
// LeiGr1 … LeiGr4: each must be a number ("Unzulässiger Grenzwert !").
bool grenzwerteSpeichern(IniFile& limits, const std::array<QString, 4>& werte, Prompt& prompt);
void auswahlSpeichern(IniFile& limits, int rg7, int rg8);

// The report engine's variables (name, text) in definition order, and its table rows: one row
// per report line with the fields "Zulauf_1_Text", "Zulauf_1_Einheit", "Zulauf_1_Grenzwert",
// "Zulauf_1_Messwerte", "Zulauf_3_Anzahl".
struct PlantText {
    QString gemeinde, klaerwerk, strasse, plz, ort, tel, fax, abgabenummer, einwohner;
    QString betriebsleiter, gewaesserschutz, dienstvorgesetzter, buergermeister;
};
QList<std::pair<QString, QString>> berichtsVariablen(const LeistungsBericht& b, const PlantText& anlage);
QStringList feldNamen();
QList<QList<std::pair<QString, QString>>> berichtsFelder(const LeistungsBericht& b);
PlantText anlagenText(const IniFile& limits);
// The plant line of the page: the current plant's name as the server lists it (SERVER.INI's
// plant name when the list has none), its district unless "----", the sub-plant of LIMITS.INI
// and the inhabitants. The window and tarolog-report both fill it here.
void anlageEintragen(LeistungsBericht& b, Arbeitsstand& stand);
// The report as the window and tarolog-report both make it from the inputs and the limits shown:
// the months aggregated from the stored monthly results, LEISTUNG32.VMR written, the conversion
// question, the plant line and the texts of LEISTXT.VMR (written with the standard texts when
// missing). nullopt after the message when it cannot be made.
std::optional<LeistungsBericht> berichtErstellen(Arbeitsstand& stand, const LeistungsEingaben& e,
                                                 const std::array<QString, 4>& grenzwerte);
// The inflow figures of a month as the monthly evaluation stored them beside its result
// ("MOTXT_{m}_{y}.txt", fetched afresh with "CX"): one grid row per line. Empty when the server
// has none for that month.
Grid zulaufTextHolen(ServerLink& link, int month, int year, Prompt& prompt);

// Hands the figures to the report engine with the project "Leistungsvergleich.lst" (written with
// its default layout when missing): preview, or the designer when `einrichten` is set. Empty
// string, or the German reason.
QString berichtAusgeben(ReportEngine& ll, const LeistungsBericht& b, const PlantText& anlage, QObject* window,
                        bool einrichten);

} // namespace leistung
