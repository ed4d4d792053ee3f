/*
 * Fills the internal variables with the month's figures and enters them in a year table. Row 0
 * holds the month names; each later row holds a variable's name and its value in its month's
 * column. Monatsvariablen_schreiben must fill the variables before eintragen reads them, and
 * variableDerZeile picks the variable for each row.
 */
#include "reports/monthly/monatstabelle.h"

#include "calc/InterneVariablen.h"
#include "model/catalogue.h"
#include "model/helpers.h"
#include "reports/monthly/monatsauswertung.h"
#include "calc/monatsvariablen.h"

void Monatsvariablen_schreiben(const MonatsAuswertung& a, const RoleIndices& ro, double ausbaugroesse,
                               InterneVariablen& v)
{
    // The figures come from the result as it is stored, so the tables window and the online
    // self-monitoring file (which reads stored results) can never disagree.
    const MonatsVariablen werte = monatsVariablen(a.ergebnis, ro, ausbaugroesse);
    // Index 0 is skipped, and a figure without a value leaves that variable's old value.
    for (int n = 1; n < int(werte.size()) && n <= InterneVariablen::kAnzahl; ++n)
        if (werte[n])
            v[n].value = *werte[n];
}

int variableDerZeile(const VariablenGrid& definitionen, int r)
{
    bool ok = false;
    const int n = definitionen.zelle(r, VariablenGrid::Index).trimmed().toInt(&ok);
    // A missing, non-numeric or out-of-range index falls back to the row number, e.g. "x" in row 5
    // gives variable 5.
    return ok && n >= 1 && n <= InterneVariablen::kAnzahl ? n : r;
}

Monatstabelle::Monatstabelle()
{
    for (int r = 0; r < kZeilen; ++r)
        zellen.append(QStringList(kSpalten, QString()));
    for (int m = 1; m <= 12; ++m)
        zellen[0][m + 1] = helpers::monthName(m);
}

void Monatstabelle::eintragen(int month, const InterneVariablen& v, const VariablenGrid& definitionen, QStringList* log)
{
    for (int r = 1; r < kZeilen; ++r) {
        const int n = variableDerZeile(definitionen, r);
        const InterneVariable& var = v[n];
        zellen[r][0] = var.name;
        // A blank name still overwrites column 0, but the row's other cells keep their earlier
        // text.
        if (var.name.trimmed().isEmpty())
            continue;
        QString name = var.name;
        name.replace(QLatin1Char('['), QLatin1Char(' ')).replace(QLatin1Char(']'), QLatin1Char(' '));
        zellen[r][1] = name;
        const QString wert = formatValue(var.value, 12, var.decimals);
        // A month outside 1 … 12 writes no cell but is still logged.
        if (month >= 1 && month <= 12)
            zellen[r][month + 1] = wert;
        if (log)
            log->append(QStringLiteral("%1 : %2").arg(var.name, wert));
    }
}
