#pragma once
// The monthly figures the monthly tables window writes into the internal variables, and the
// year table they are collected in (one column per month).
#include "model/roleindices.h"

#include <QString>
#include <QStringList>

class InterneVariablen;
class VariablenGrid;
struct MonatsAuswertung;

// Variables 1 … 79 and 92 from one evaluation; a role that is not configured leaves its
// variables as they were.
void Monatsvariablen_schreiben(const MonatsAuswertung& a, const RoleIndices& ro, double ausbaugroesse,
                               InterneVariablen& v);

// Variable number shown in grid row r (1 … 100): the "Index" cell of the variable definitions,
// or r itself when that cell holds no number 1 … 100.
int variableDerZeile(const VariablenGrid& definitionen, int r);

// The year table: 101 rows × 14 columns; row 0 holds the month names in columns 2 … 13.
struct Monatstabelle {
    static constexpr int kZeilen = 101;
    static constexpr int kSpalten = 14;
    QList<QStringList> zellen; // [row][col]

    Monatstabelle();
    // Column 0: variable names in display order; column 1 and the month column (month + 1) for
    // every defined variable; the log gets "{name} : {value}" per defined variable.
    void eintragen(int month, const InterneVariablen& v, const VariablenGrid& definitionen, QStringList* log);
};
