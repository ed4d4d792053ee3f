#pragma once
// The stored outcome of one monthly evaluation of one plant, and the files it travels in.
//
//   MonthResult r;                              // empty result: every ParamStat "no value"
//   QByteArray b = r.toBytes();                 // exactly MonthResult::kSize (11,881) bytes
//   auto back = MonthResult::fromBytes(b);      // nullopt unless exactly kSize bytes
//   monatsbericht::lesen(3, 2026, r, &error);   // LEIST_3_2026.zzz → r
//
// The record is packed little-endian and is read and written field by field at fixed offsets;
// the annual report, the performance comparison and the regulatory files read single fields of
// it, so the offsets are the contract. Reserved ranges are kept as raw bytes: a record fetched
// from the server and written back is byte-identical, whatever another program put there.
// Parameter n (1 … 253) is param[n - 1].
#include <QByteArray>
#include <QString>
#include <array>
#include <cstdint>
#include <optional>

class ByteReader;
class ByteWriter;
struct RoleIndices;

// Monthly statistics of one parameter. An empty record means "no value in the month".
struct ParamStat {
    static constexpr int kSize = 44;
    static constexpr double kNoMinimum = 99999.0;
    static constexpr double kNoMaximum = -99999.0;

    double minimum = kNoMinimum; // offset 0
    uint8_t minDay = 0;          // 8
    uint8_t minMonth = 0;        // 9
    double maximum = kNoMaximum; // 10
    uint8_t maxDay = 0;          // 18
    uint8_t maxMonth = 0;        // 19
    double sum = 0.0;            // 20
    double mean = 0.0;           // 28: sum ÷ count; 0 without values and for the weather key
    int32_t count = 0;           // 36
    int32_t exceedances = 0;     // 40

    void write(ByteWriter& w) const;
    void read(ByteReader& r);
    bool operator==(const ParamStat&) const = default;
};

struct MonthResult {
    static constexpr int kSize = 11881;
    static constexpr int kParams = 253;
    static constexpr int kParamOffset = 693;
    static constexpr int kStageOffset = 11825;

    int32_t twTage = 0;                 // 0: dry-weather days (0 when estimated)
    double twTagesMittel = 0.0;         // 4: daily dry-weather inflow mean, m³/d
    double twMaxZulauf2 = 0.0;          // 12: largest Zulauf2 on a dry-weather day, l/s
    double twMaxZulauf3 = 0.0;          // 20: largest Zulauf3 on a dry-weather day, m³/d
    double twMinimum = 0.0;             // 28: unrestricted minimum of Zulauf1 (or estimate), l/s
    double summeZulauf3 = 0.0;          // 36: month sum of Zulauf3 (after projection), m³
    double monatsschmutzwasser = 0.0;   // 44: monthly dry-weather inflow, m³
    double fremdwasserProzent = 0.0;    // 52: foreign-water share, %
    double nachtzufluss = 0.0;          // 60: night inflow used, l/s
    double einwohnerwerte = 0.0;        // 68: EW
    double auslastung = 0.0;            // 76: utilisation, %
    int32_t twTageMitZulauf3 = 0;       // 84
    int32_t anzahlFraZul1Bsb = 0;       // 88: number of FraZul1 values
    uint8_t tagTwMaxZulauf2 = 0;        // 92
    uint8_t tagTwMaxZulauf3 = 0;        // 93
    uint8_t tagTwMinimum = 0;           // 94: 0 when estimated
    double mittelFraZul1 = 0.0;         // 95: kg/d
    double mittelFraZulBio1 = 0.0;      // 103: kg/d
    int32_t anzahlFraZul1 = 0;          // 111
    int32_t anzahlFraZulBio1 = 0;       // 115
    std::array<double, 6> vergleichMittel{};  // 119: inflow means of the preferred inflow list
    std::array<int32_t, 6> vergleichAnzahl{}; // 167
    std::array<uint8_t, 7> reserve191{};      // 191: sampling kinds of a period record
    std::array<int32_t, 7> anzahlAbl{};       // 198: counts of MesAbl1 … 7
    std::array<double, 7> maxAbl{};           // 226: −99999.0 for a configured role without value
    std::array<double, 7> mittelAbl{};        // 282
    std::array<uint8_t, 56> reserve338{};     // 338
    std::array<int32_t, 7> ueberschreitungenAbl{}; // 394
    std::array<uint8_t, 7> reserve422{};      // 422: single stages of a period record
    double mittelFraAbl1 = 0.0;         // 429
    double mittelFraAbl3 = 0.0;         // 437
    double mittelFraAbl4 = 0.0;         // 445
    int32_t anzahlFraAbl1 = 0;          // 453
    int32_t anzahlFraAbl3 = 0;          // 457
    int32_t anzahlFraAbl4 = 0;          // 461
    std::array<double, 4> mittelAbbau{};  // 465: Abbau1 … 4, %
    std::array<int32_t, 4> anzahlAbbau{}; // 497
    double fremdwasserMenge = 0.0;      // 513: m³/d
    double zulaufAmMinimumTag = 0.0;    // 521: Zulauf3 on the day of the restricted minimum, m³/d
    double twSummeZulauf3 = 0.0;        // 529: Zulauf3 summed over dry-weather days, m³
    std::array<double, 7> zulaufAmMaxTagAbl{}; // 537: Zulauf3 on the day of each MesAbl maximum
    std::array<uint8_t, 40> reserve593{};      // 593
    int32_t tageGelesen = 0;            // 633
    int32_t tagMinimumWochentag = 0;    // 637: day of the restricted minimum, 0 when estimated
    std::array<uint8_t, 52> reserve641{};      // 641
    std::array<ParamStat, kParams> param{};    // 693: parameter n at 693 + (n − 1) × 44
    std::array<double, 4> sb{};         // 11825: stages BSB, CSB, NH4-N, SB
    std::array<double, 3> nb{};         // 11857: stages N-Ges, P-Ges, NB

    QByteArray toBytes() const;
    // nullopt unless data holds exactly kSize bytes.
    static std::optional<MonthResult> fromBytes(const QByteArray& data);
    // True when every number is finite: the record has its own markers for "no value", so NaN
    // or infinity can only come from a fault.
    bool allFinite() const;
    bool operator==(const MonthResult&) const = default;
};

static_assert(ParamStat::kSize == 8 + 1 + 1 + 8 + 1 + 1 + 8 + 8 + 4 + 4);
static_assert(MonthResult::kParamOffset + MonthResult::kParams * ParamStat::kSize == MonthResult::kStageOffset);
static_assert(MonthResult::kStageOffset + 7 * 8 == MonthResult::kSize);

namespace monatsbericht {

// Local cache file of the stored result: "LEIST_{m}_{y}.zzz" in the working directory.
QString leistDatei(int month, int year);
// Month text file: "MOTXT_{m}_{y}.txt" (file name only; it lives in the working directory).
QString motxtName(int month, int year);

// Reads the local cache file of the month. False with "{file} konnte nicht gelesen werden !" in
// error when it exists but is not one whole record, or cannot be read; false with an empty error
// when there is no file.
bool lesen(int month, int year, MonthResult& out, QString* error = nullptr);
// Writes the cache file (temporary name, renamed when complete).
bool schreiben(int month, int year, const MonthResult& r);

// The six lines of the month text (CR LF), Windows-1252, from the result's ParamStat records
// and the roles. Means in fixed notation with two decimals and a decimal comma.
QByteArray motxtText(const MonthResult& r, const RoleIndices& roles);
// Writes the month text file into the working directory.
bool motxtSchreiben(int month, int year, const QByteArray& text, QString* error = nullptr);

} // namespace monatsbericht
