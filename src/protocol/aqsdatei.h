#pragma once
// The AQS year file of a plant as the server keeps it: six comparisons of the plant's own
// measurement with the laboratory's, each headed by its date, packed in one fixed-size record.
#include <QByteArray>
#include <QString>
#include <array>
#include <optional>

namespace aqs {

inline constexpr int kZeilen = 14;
inline constexpr int kSpalten = 8;
inline constexpr int kVergleiche = 6;
inline constexpr int kWerte = 72;
inline constexpr int kRecordSize = 648;
inline constexpr int kDatumKapazitaet = 10;

// The binary year file "AQS32_{year}.VMR".
struct Jahressatz {
    std::array<QString, kVergleiche> datum;
    // Element (k − 1) × 12 + (r − 1): comparison k, grid row r.
    std::array<double, kWerte> werte{};
    QByteArray toBytes() const;
    // nullopt when the file is shorter than one record.
    static std::optional<Jahressatz> fromBytes(const QByteArray& bytes);
};

QString jahresdatei(int year, bool text);  // "AQS32_{year}.TXT" / "AQS32_{year}.VMR"
QString bemerkungsdatei(int year, int k);  // "AQS{year}_{k}.TXT"

} // namespace aqs
