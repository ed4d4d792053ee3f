#pragma once
// The demonstration installation a new user meets on the first start: two plants with a
// catalogue, settings and plausible day data from 1 January of the previous year to yesterday;
// today exists and is empty. Deterministic: the same date gives the same installation.
#include "model/dayrecord.h"

#include <QByteArray>
#include <QDate>
#include <QString>

namespace server {

class Storage;

void installDemo(Storage& db, const QDate& today);

namespace demo {

// Fills the computed parameters of the demo catalogues. Follows the workstation's rules for the
// formula kinds the demo uses (arithmetic with brackets, meter difference, running sum,
// comparison, yes/no): every operand and intermediate result rounded to five decimals, a missing
// operand makes the result missing. `body` is the formula as the catalogue load builds it,
// without "$F" and "$" (e.g. "D00058*1"). Returns the value, or kMissing.
double evaluate(const QString& body, const DayRecord& day, const DayRecord& previous, int target,
                bool missingAsZero = false);

// The formula body of a stored formula text with its LIMITS.INI parameter appended, as the
// workstation's catalogue load forms it.
QString formulaBody(const QString& stored, int index, const QByteArray& limitsIni);

} // namespace demo

} // namespace server
