/*
 * Maps a stored monthly result onto the numbered internal variables. Fixed fields go to fixed
 * numbers. Role parameters (inflow, outflow, loads) are looked up through RoleIndices in the
 * result's parameter statistics. Any variable whose role is not configured stays unset.
 */
#include "calc/monatsvariablen.h"

#include "model/roleindices.h"

MonatsVariablen monatsVariablen(const MonthResult& r, const RoleIndices& roles, double ausbaugroesse)
{
    MonatsVariablen v;
    v[1] = r.twTage;
    v[2] = r.twTagesMittel;
    v[3] = r.twTageMitZulauf3;
    v[4] = r.twMaxZulauf2 * 3.6;
    v[5] = r.twMaxZulauf3;
    v[6] = r.summeZulauf3;
    v[7] = r.monatsschmutzwasser;
    v[8] = r.twSummeZulauf3;
    v[9] = r.fremdwasserProzent;
    v[10] = r.einwohnerwerte;
    v[11] = r.auslastung;
    v[12] = ausbaugroesse;
    v[13] = r.nachtzufluss;
    v[14] = r.twMinimum;
    v[15] = r.tagTwMinimum;
    // Stages follow the StufenErgebnis layout: sb at 16 … 19 and nb at 20 … 22.
    for (int k = 0; k < 4; ++k)
        v[16 + k] = r.sb[k];
    for (int k = 0; k < 3; ++k)
        v[20 + k] = r.nb[k];
    // A role index outside 1 … kParams, such as an unconfigured 0, gives null and leaves its
    // variables unset.
    const auto stat = [&r](int p) -> const ParamStat* { return p >= 1 && p <= MonthResult::kParams ? &r.param[p - 1] : nullptr; };
    // Loads and removal: BSB, CSB, P-Ges, N-Ges at 23, 27, 31, 35.
    for (int k = 0; k < 4; ++k) {
        // Four variables per substance: k = 0 fills 23 … 26, and k = 3 fills 35 … 38.
        const int basis = 23 + 4 * k;
        if (const ParamStat* s = stat(roles.fraZul[k]))
            v[basis] = s->mean;
        if (const ParamStat* s = stat(roles.fraZulBio[k]))
            v[basis + 1] = s->mean;
        if (const ParamStat* s = stat(roles.fraAbl[k]))
            v[basis + 2] = s->mean;
        if (roles.abbau[k] > 0)
            v[basis + 3] = r.mittelAbbau[k];
    }
    const auto zulauf = [&](int basis, int rolle) {
        // rolle is counted from 1. The parameter's count, mean and maximum go to basis … basis +
        // 2.
        if (const ParamStat* s = stat(roles.mesZul[rolle - 1])) {
            v[basis] = s->count;
            v[basis + 1] = s->mean;
            v[basis + 2] = s->maximum;
        }
    };
    // Outflow with Zulauf3 on the day of the maximum (element of zulaufAmMaxTagAbl), or none.
    const auto ablauf = [&](int basis, int rolle, int maxTag) {
        if (const ParamStat* s = stat(roles.mesAbl[rolle - 1])) {
            v[basis] = s->count;
            v[basis + 1] = s->mean;
            v[basis + 2] = s->maximum;
            // A maxTag of −1 (Abset, Abfilt) leaves basis + 3 unset, so 74 … 76 and 77 … 79 get
            // only three values.
            if (maxTag >= 0)
                v[basis + 3] = r.zulaufAmMaxTagAbl[maxTag];
        }
    };
    zulauf(39, RoleIndices::BSB);
    ablauf(42, RoleIndices::BSB, 0);
    zulauf(46, RoleIndices::CSB);
    ablauf(49, RoleIndices::CSB, 1);
    zulauf(53, RoleIndices::PGes);
    ablauf(56, RoleIndices::PGes, 5);
    zulauf(60, RoleIndices::NH4N);
    ablauf(63, RoleIndices::NH4N, 2);
    zulauf(67, RoleIndices::NGes);
    ablauf(70, RoleIndices::NGes, 6);
    ablauf(74, RoleIndices::Abset, -1);
    ablauf(77, RoleIndices::Abfilt, -1);
    // Numbers 80 … 91 and 93 … 100 are never set here.
    v[92] = r.tageGelesen;
    return v;
}
