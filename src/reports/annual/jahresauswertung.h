#pragma once
// The annual evaluation of one plant: the year's day records (the year file JAHRDAT.ZZZ) and the
// twelve stored monthly results become per-month and per-year statistics of every parameter,
// limit exceedances, the annual dirty-water volume and the annual foreign-water share.
//
//   JahresEingaben in = jahresbericht::eingabenLaden(stand, 2025, prompt); // year file, LEIST_*
//   JahresAuswertung a = jahresbericht::Jahr_berechnen(in, prompt);         // months + year totals
//   if (!a.fehlgeschlagen) a.summen …                                      // what "WJ" stores
//
// The year totals are complete as soon as Jahr_berechnen returns: the values of the slots that
// the report derives (183 annual dirty water, 185 foreign-water share, 186 mean daily dirty
// water, the Abbau4 mean) are set for every slot, so the record stored with "WJ" is the same
// whichever window or page drew last.
#include "model/yearstatistics.h"
#include "model/monthresult.h"

#include <QDate>
#include <QVector>
#include <array>
#include <functional>
#include <optional>

class Arbeitsstand;
class DayRecord;
class IniFile;
class ParameterCatalogue;
class Prompt;
struct PlantValues;
struct RoleIndices;

// The annual report's limits and the monitoring window of NH4-N and N-Ges.
struct JahresGrenzen {
    double bsbLimit = 9999.0;
    double csbLimit = 9999.0;
    double pLimit = 9999.0;
    double nh4Limit = 9999.0;
    double ngesLimit = 9999.0;
    int uebStart = 5;
    int uebEnde = 10;
    bool ueberZeit = true;
    int tempIndex = 5;
    double ueberTemp = 12.0;

    // Limits from the plant values (read with the catalogue), window from LIMITS.INI now.
    // The temperature window needs its parameter: without it the month window applies.
    static JahresGrenzen lesen(const PlantValues& plant, const IniFile& limits, const ParameterCatalogue& katalog);
};

// One evaluated month: its statistics array and the dry-weather figures the year row needs.
struct MonthStatistics {
    static constexpr int kSize = 11157;
    YearStatistics stat;          // slot 187 holds the month's dry-weather inflow statistics
    uint8_t twAnzahl = 0;         // dry-weather days with a total-inflow value
    double zulaufSumme = 0.0;     // sum of Zulauf3
    double schmutzwasser = 0.0;   // the month's dirty-water volume
    double maxTwZulauf = 0.0;     // largest dry-weather daily total inflow

    QByteArray toBytes() const;
    static std::optional<MonthStatistics> fromBytes(const QByteArray& data);
    bool operator==(const MonthStatistics&) const = default;
};
static_assert(MonthStatistics::kSize == YearStatistics::kSize + 1 + 3 * 8);

struct JahresEingaben {
    int jahr = 0;
    bool pumpstation = false;
    // The days of the year file in file order (days of other years are ignored).
    QVector<DayRecord> tage;
    bool jahresdateiVorhanden = true;
    QString jahresdateiPfad;
    // Stored monthly results; nullopt = missing, unreadable marks a file that exists but is broken.
    std::array<std::optional<MonthResult>, 12> monatsergebnis{};
    std::array<bool, 12> monatsergebnisDefekt{};
    // Last day held on the server (the logbook's range); invalid = unknown (whole year assumed).
    QDate letzterTag;
    QDate ersterTag;
    JahresGrenzen grenzen;
    const ParameterCatalogue* katalog = nullptr;
    const RoleIndices* rollen = nullptr;
};

struct JahresAuswertung {
    int jahr = 0;
    bool pumpstation = false;
    bool fehlgeschlagen = false;
    int letzterMonat = 12;
    // Months 1 … letzterMonat, evaluated.
    QVector<MonthStatistics> monate;
    double jahresschmutzwasser = 0.0;
    double jahresfremdwasser = 0.0;            // percent
    std::array<double, 12> fremdwasserMonat{}; // percent, 0 without monthly result
    std::array<bool, 12> swAusMonatsbericht{}; // month's dirty water taken from the monthly result
    int monateOhneTwDaten = 0;                  // months left out of slot 186
    // Year totals, final (see the note at the top).
    YearStatistics summen;
};

namespace jahresbericht {

inline const QString kJahresdatei = QStringLiteral("JAHRDAT.ZZZ");

// Runs the evaluation. Messages through the prompt, progress lines to the log.
JahresAuswertung Jahr_berechnen(const JahresEingaben& in, Prompt& prompt);

// Year accumulation: the months' records become the year totals, including the derived slots.
void Jahr_kumulieren(JahresAuswertung& a, const RoleIndices& rollen);

// Days of a year file. False when the file is missing, cannot be read or is not made of whole
// day records; the reason goes to error.
bool jahresdateiLesen(const QString& path, QVector<DayRecord>& out, QString& error);

struct Vorbereitung {
    bool vorjahrVorhanden = false;
    bool speichernErlaubt = true;
    // The operator already agreed to replace a stored year and passed the rights check.
    bool speichernBestaetigt = false;
    bool jahresdateiOk = false;
    std::optional<YearStatistics> vorjahr;
};

// Whether a stored annual record is to be replaced by this evaluation: the window asks the
// operator (ersetzenFragen), tarolog-report passes its choice.
using Ersetzen = std::function<bool()>;
Ersetzen ersetzenFragen(Prompt& prompt);

// Fetches the previous and the current annual record ("RJ"), decides through ersetzen whether an
// existing one is to be replaced (rights check on Yes), builds JAHRDAT.ZZZ and fetches the twelve
// monthly results. A year without any day in the logbook is refused with its own message.
Vorbereitung Jahresbericht_vorbereiten(Arbeitsstand& stand, int jahr, Prompt& prompt, const Ersetzen& ersetzen);

// The inputs of the evaluation from the working directory (JAHRDAT.ZZZ, LEIST_{m}_{jahr}.zzz)
// and the working state.
JahresEingaben eingabenLaden(Arbeitsstand& stand, int jahr);

// The evaluation as every caller runs it: column list, inputs, Jahr_berechnen.
enum class SpeichernErgebnis { Gespeichert, KeineRechte, Fehlgeschlagen };
// Sends the year totals with "WJ" for 1 January of the year (rights checked by the caller's
// question before). The link's annual buffer holds the record afterwards.
SpeichernErgebnis speichern(Arbeitsstand& stand, int jahr, const YearStatistics& s, QString* error = nullptr);

} // namespace jahresbericht
