#pragma once
// The annual report's column list as the annual windows read it: the record and its reader live
// in model/jparm.h (the catalogue check reads the same file); here the messages go to the
// operator and columns that cannot be evaluated are left out.
//
//   QVector<AnnualColumnDef> cols;
//   if (!jparm::lesen(WorkDir::file(jparm::kDateiname), cols, prompt)) … // messages shown already
#include "model/jparm.h"

#include <QByteArray>
#include <QString>
#include <QVector>

class Prompt;

namespace jparm {

inline const QString kDateiname = QStringLiteral("JPARM32.VMR");
// The buffer of the program holds 200 records; later ones are not used.
inline constexpr int kMaxSpalten = AnnualColumns::kMaxColumns;

// Reads the column list. False after "Kann die Datei  JPARM32.VMR  nicht finden !",
// "Veraltetes Format von  JPARM32.VMR  !" (size not a multiple of 53) or a read error, each shown
// through the prompt. More than 200 records: the message, and the first 200 are used (true).
// A record whose parameter lies outside 1 … 253 cannot be evaluated and is left out with a log
// line, so a damaged file never addresses a statistics slot that does not exist.
bool lesen(const QString& path, QVector<AnnualColumnDef>& out, Prompt& prompt);
// The same from bytes already in memory.
bool lesenAus(const QByteArray& data, QVector<AnnualColumnDef>& out, Prompt& prompt);

QByteArray encode(const QVector<AnnualColumnDef>& columns);

} // namespace jparm
