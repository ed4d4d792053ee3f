#pragma once
// The annual report's column list, JPARM32.VMR: one 53-byte record per printed column, in column
// order, no header. The workstation fetches the file from the server ("CJ") and never writes it;
// this reader is the only one in the program — the catalogue check and every annual window use it.
//
//   QVector<AnnualColumnDef> cols;
//   if (!jparm::lesen(WorkDir::file(jparm::kDateiname), cols, prompt)) … // messages shown already
#include <QByteArray>
#include <QString>
#include <QVector>
#include <cstdint>

class ByteReader;
class ByteWriter;
class Prompt;

struct AnnualColumnDef {
    static constexpr int kSize = 53;

    QString heading1; // offset 0, string[10]
    QString heading2; // 11
    QString heading3; // 22
    QString unit;     // 33, string[8]: printed after a blank line
    uint16_t index = 0; // 42: parameter 1 … 253
    QString kind;     // 44, string[8]: "Ueb", "Sum", "Mit", "Max", "Min", "Anz"

    void read(ByteReader& r);
    void write(ByteWriter& w) const;
    bool operator==(const AnnualColumnDef&) const = default;
};
static_assert(AnnualColumnDef::kSize == 11 + 11 + 11 + 9 + 2 + 9);

namespace jparm {

inline const QString kDateiname = QStringLiteral("JPARM32.VMR");
// The buffer of the program holds 200 records; later ones are not used.
inline constexpr int kMaxSpalten = 200;

// Reads the column list. False after "Kann die Datei  JPARM32.VMR  nicht finden !",
// "Veraltetes Format von  JPARM32.VMR  !" (size not a multiple of 53) or a read error, each shown
// through the prompt. More than 200 records: the message, and the first 200 are used (true).
// A record whose parameter lies outside 1 … 253 cannot be evaluated and is left out with a log
// line, so a damaged file never addresses a statistics slot that does not exist.
bool lesen(const QString& path, QVector<AnnualColumnDef>& out, Prompt& prompt);
// The same from bytes already in memory (the name is only used in messages).
bool lesenAus(const QByteArray& data, QVector<AnnualColumnDef>& out, Prompt& prompt);

QByteArray encode(const QVector<AnnualColumnDef>& columns);

} // namespace jparm
