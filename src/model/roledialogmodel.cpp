/*
 * Builds the field lists of the two role dialogs and moves numbers between the field texts and a
 * RoleIndices. forType fixes the fields and seeds texts with the proposals; fillFrom then puts
 * stored roles over them; missingLines and store read texts back through numtext::parseInteger and
 * check them against the catalogue. Every method pairs texts[i] with m_fields[i] by position, so
 * the public texts list must keep one entry per field in the same order.
 */
#include "model/roledialogmodel.h"
#include "model/catalogue.h"
#include "model/numtext.h"

// k is 1-based, and std::array::at throws std::out_of_range when k lies outside 1 … size of the
// group, e.g. k = 13 for MesZul or k = 3 for Auslast. The return after the switch is reached only
// by a value outside the listed enumerators.
int& roleRef(RoleIndices& r, RoleGroup g, int k)
{
    const int i = k - 1;
    switch (g) {
    case RoleGroup::MesZul: return r.mesZul.at(i);
    case RoleGroup::MesZulBio: return r.mesZulBio.at(i);
    case RoleGroup::MesAbl: return r.mesAbl.at(i);
    case RoleGroup::FraZul: return r.fraZul.at(i);
    case RoleGroup::FraZulBio: return r.fraZulBio.at(i);
    case RoleGroup::FraAbl: return r.fraAbl.at(i);
    case RoleGroup::Zulauf: return r.zulauf.at(i);
    case RoleGroup::Abbau: return r.abbau.at(i);
    case RoleGroup::Auslast: return r.auslast.at(i);
    }
    return r.mesZul.at(i);
}

RoleDialogModel RoleDialogModel::forType(int type)
{
    RoleDialogModel m;
    // Any type other than 2, including 0 or 3, becomes type 1.
    m.m_type = type == 2 ? 2 : 1;
    auto add = [&m](RoleGroup g, const QString& column, const QStringList& labels, const QList<int>& proposals) {
        // One field per label. Missing proposals become "0" through value(k - 1, 0): mes has 12
        // labels but 7 proposals, so fields 8 … 12 propose "0".
        for (int k = 1; k <= labels.size(); ++k)
            m.m_fields.append({g, k, column, labels[k - 1], QString::number(proposals.value(k - 1, 0))});
    };
    if (m.m_type == 1) {
        const QStringList mes{"BSB", "CSB", "NH4-N", "NO3-N", "NO2-N", "P-Ges", "N-Ges", "Abset.", "Abfilt.", "Res.", "Res.", "Res."};
        // Three groups of 12 give the 36 type-1 fields; type 2 gets 4 + 4 + 4 + 3 + 4 + 2 = 21.
        add(RoleGroup::MesZul, QStringLiteral("Mess. Zulauf "), mes, {34, 37, 40, 43, 46, 49, 152});
        add(RoleGroup::MesZulBio, QStringLiteral("Mess.Biologie "), mes, {35, 38, 41, 44, 47, 50, 153});
        add(RoleGroup::MesAbl, QStringLiteral("Mess. Ablauf "), mes, {36, 39, 42, 45, 48, 51, 154});
    } else {
        const QStringList fra{"BSB", "CSB", "P-Ges", "N-Ges"};
        add(RoleGroup::FraZul, QStringLiteral("Fracht Zulauf "), fra, {138, 141, 148, 144});
        add(RoleGroup::FraZulBio, QStringLiteral("Fracht Zul.Bio. "), fra, {139, 142, 149, 145});
        add(RoleGroup::FraAbl, QStringLiteral("Fracht Ablauf "), fra, {140, 143, 150, 146});
        add(RoleGroup::Zulauf, QStringLiteral("Zulaufmenge "), {"Min. l/s", "Max. l/s", "Gesamt cbm"}, {56, 57, 61});
        add(RoleGroup::Abbau, QStringLiteral("Abbauleistung "), fra, {143, 134, 151, 147});
        add(RoleGroup::Auslast, QStringLiteral("Abbauleistung "), {"Auslastung", "EW"}, {141, 142});
    }
    // texts starts as the proposals, so it already has one entry per field before fillFrom or
    // store index it.
    for (const RoleField& f : m.m_fields)
        m.texts.append(f.proposal);
    return m;
}

void RoleDialogModel::fillFrom(const RoleIndices& r)
{
    // roleRef needs a non-const reference; reading through a copy leaves the caller's roles
    // unchanged.
    RoleIndices copy = r;
    for (int i = 0; i < m_fields.size(); ++i) {
        const int v = roleRef(copy, m_fields[i].group, m_fields[i].k);
        // A role of −1 (missing key) keeps the proposal; 0 (role not used) shows "0".
        texts[i] = v >= 0 ? QString::number(v) : m_fields[i].proposal;
    }
}

QStringList RoleDialogModel::missingLines(const ParameterCatalogue& catalogue) const
{
    QStringList out;
    for (int i = 0; i < m_fields.size(); ++i) {
        const auto v = numtext::parseInteger(texts.value(i));
        // Texts that are not numbers, 0 and negative numbers are never listed.
        if (v && *v >= 1 && !catalogue.exists(*v))
            out << QStringLiteral("%1%2 : %3").arg(m_fields[i].column, m_fields[i].label).arg(*v);
    }
    return out;
}

std::optional<QString> RoleDialogModel::store(RoleIndices& r, const ParameterCatalogue& catalogue, bool setMissingToZero)
{
    // The zeroing stays in texts even when the reserved check below refuses.
    if (setMissingToZero) {
        for (QString& t : texts) {
            const auto v = numtext::parseInteger(t);
            if (v && *v >= 1 && !catalogue.exists(*v))
                t = QStringLiteral("0");
        }
    }
    for (const QString& t : texts) {
        const auto v = numtext::parseInteger(t);
        // This check runs over all texts before any role is written, so a refusal (e.g. a field
        // holding "185") leaves r untouched.
        if (v && *v >= roles::kReservedFirst && *v <= roles::kReservedLast)
            return QStringLiteral("Indizes %1..%2 sind reserviert !").arg(roles::kReservedFirst).arg(roles::kReservedLast);
    }
    for (int i = 0; i < m_fields.size(); ++i)
        roleRef(r, m_fields[i].group, m_fields[i].k) = numtext::parseInteger(texts[i]).value_or(-1);
    return std::nullopt;
}
