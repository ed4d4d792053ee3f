#include "reports/monthly/monatstabelle.h"

#include "calc/InterneVariablen.h"
#include "model/catalogue.h"
#include "model/helpers.h"
#include "reports/monthly/monatsauswertung.h"

namespace {

int rolle(int index) { return index >= 1 && index <= MonthResult::kParams ? index : 0; }

} // namespace

void Monatsvariablen_schreiben(const MonatsAuswertung& a, const RoleIndices& ro, double ausbaugroesse,
                               InterneVariablen& v)
{
    const MonthResult& r = a.ergebnis;
    auto set = [&](int n, double value) { v[n].value = value; };
    set(1, r.twTage);
    set(2, r.twTagesMittel);
    set(3, r.twTageMitZulauf3);
    set(4, r.twMaxZulauf2 * 3.6);
    set(5, r.twMaxZulauf3);
    set(6, r.summeZulauf3);
    set(7, r.monatsschmutzwasser);
    set(8, r.twSummeZulauf3);
    set(9, r.fremdwasserProzent);
    set(10, r.einwohnerwerte);
    set(11, r.auslastung);
    set(12, ausbaugroesse);
    set(13, r.nachtzufluss);
    set(14, r.twMinimum);
    set(15, r.tagTwMinimum);
    for (int k = 0; k < 4; ++k)
        set(16 + k, r.sb[k]);
    for (int k = 0; k < 3; ++k)
        set(20 + k, r.nb[k]);
    const std::array<int, 4> elemente{0, 1, 2, 3}; // BSB, CSB, P-Ges, N-Ges
    for (int k : elemente) {
        const int base = 23 + 4 * k;
        if (const int p = rolle(ro.fraZul[k]))
            set(base, a.stat[p - 1].mean);
        if (const int p = rolle(ro.fraZulBio[k]))
            set(base + 1, a.stat[p - 1].mean);
        if (const int p = rolle(ro.fraAbl[k]))
            set(base + 2, a.stat[p - 1].mean);
        if (rolle(ro.abbau[k]))
            set(base + 3, r.mittelAbbau[k]);
    }
    auto zulauf = [&](int n, int mes) {
        if (const int p = rolle(ro.mesZul[mes - 1])) {
            const ParamStat& s = a.stat[p - 1];
            set(n, s.count);
            set(n + 1, s.mean);
            set(n + 2, s.maximum);
        }
    };
    auto ablauf = [&](int n, int mes, bool mitZulauf) {
        if (const int p = rolle(ro.mesAbl[mes - 1])) {
            const ParamStat& s = a.stat[p - 1];
            set(n, s.count);
            set(n + 1, s.mean);
            set(n + 2, s.maximum);
            if (mitZulauf)
                set(n + 3, r.zulaufAmMaxTagAbl[mes - 1]);
        }
    };
    zulauf(39, RoleIndices::BSB);
    ablauf(42, RoleIndices::BSB, true);
    zulauf(46, RoleIndices::CSB);
    ablauf(49, RoleIndices::CSB, true);
    zulauf(53, RoleIndices::PGes);
    ablauf(56, RoleIndices::PGes, true);
    zulauf(60, RoleIndices::NH4N);
    ablauf(63, RoleIndices::NH4N, true);
    zulauf(67, RoleIndices::NGes);
    ablauf(70, RoleIndices::NGes, true);
    ablauf(74, RoleIndices::Abset, false);
    ablauf(77, RoleIndices::Abfilt, false);
    set(92, r.tageGelesen);
}

int variableDerZeile(const VariablenGrid& definitionen, int r)
{
    bool ok = false;
    const int n = definitionen.zelle(r, VariablenGrid::Index).trimmed().toInt(&ok);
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
        if (var.name.trimmed().isEmpty())
            continue;
        QString name = var.name;
        name.replace(QLatin1Char('['), QLatin1Char(' ')).replace(QLatin1Char(']'), QLatin1Char(' '));
        zellen[r][1] = name;
        const QString wert = formatValue(var.value, 12, var.decimals);
        if (month >= 1 && month <= 12)
            zellen[r][month + 1] = wert;
        if (log)
            log->append(QStringLiteral("%1 : %2").arg(var.name, wert));
    }
}
