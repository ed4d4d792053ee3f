/*
 * Reads and writes the role numbers in the limits ini file group by group and checks them against
 * the parameter catalogue. Each group is stored as keys prefix1 … prefixN in one section; a key
 * that reads as −1 marks its group missing, and Indizes_lesen collects one bit per group. Writing
 * happens inside an IniBatch scope, and the save result is asked only after that scope ends. The
 * inflow list is not kept in the file, so deriveInflowList has to run after the Mes roles are read
 * or changed.
 */
#include "model/roleindices.h"
#include "model/catalogue.h"
#include "model/inifile.h"
#include "model/meldungen.h"
#include "model/prompt.h"

namespace {

// Every element is read even after a gap is found; the result is true when any key read as −1,
// which includes a key that holds −1 itself.
template <size_t N>
bool readGroup(const IniFile& ini, const QString& section, const QString& prefix, std::array<int, N>& out)
{
    bool missing = false;
    for (size_t k = 0; k < N; ++k) {
        out[k] = ini.readInteger(section, prefix + QString::number(k + 1), -1);
        missing = missing || out[k] == -1;
    }
    return missing;
}

template <size_t N>
void writeGroup(IniFile& ini, const QString& section, const QString& prefix, const std::array<int, N>& in)
{
    // Keys are 1-based: element 0 goes to prefix + "1".
    for (size_t k = 0; k < N; ++k)
        ini.writeInteger(section, prefix + QString::number(k + 1), in[k]);
}

template <size_t N>
bool anyAbsent(const std::array<int, N>& a, const ParameterCatalogue& c)
{
    // Only roles ≥ 1 are looked up, so 0 (not used) and −1 (missing) never count as absent.
    for (int v : a)
        if (v >= 1 && !c.exists(v))
            return true;
    return false;
}

const QString kMess = QStringLiteral("Messungen");
const QString kFracht = QStringLiteral("Frachten");

} // namespace

// Covers the nine stored groups; inflow is not touched here, and the constructor zeroes it
// separately.
void RoleIndices::fillAll(int v)
{
    for (auto* a : {&mesZul, &mesZulBio, &mesAbl})
        a->fill(v);
    for (auto* a : {&fraZul, &fraZulBio, &fraAbl, &abbau})
        a->fill(v);
    zulauf.fill(v);
    auslast.fill(v);
}

void RoleIndices::deriveInflowList()
{
    // first wins only when it is a real index (≥ 1); otherwise second is taken even when it is 0
    // or −1.
    auto pick = [](int first, int second) { return first >= 1 ? first : second; };
    // Slots follow the order in the header comment; array positions are k − 1 of the Mes enum (0
    // BSB, 1 CSB, 2 NH4-N, 5 P-Ges, 6 N-Ges). Slot 0 prefers the inflow measurement, slots 1 … 5
    // prefer the biology inflow.
    inflow[0] = pick(mesZul[0], mesZulBio[0]);
    inflow[1] = pick(mesZulBio[1], mesZul[1]);
    inflow[2] = pick(mesZulBio[6], mesZul[6]);
    inflow[3] = pick(mesZulBio[5], mesZul[5]);
    inflow[4] = pick(mesZulBio[0], mesZul[0]);
    inflow[5] = pick(mesZulBio[2], mesZul[2]);
    // N-Ges and NH4-N stand in for each other when one is exactly 0: NH4-N 0 and N-Ges 43 give
    // inflow[5] = 43. A −1 is not replaced.
    if (inflow[5] == 0)
        inflow[5] = inflow[2];
    if (inflow[2] == 0)
        inflow[2] = inflow[5];
}

namespace roles {

uint16_t Indizes_lesen(const IniFile& ini, RoleIndices& r)
{
    uint16_t word = 0;
    // Example: only the key MesZul7 absent gives word 0x1; the other MesZul elements are still
    // filled.
    if (readGroup(ini, kMess, QStringLiteral("MesZul"), r.mesZul)) word |= MissingMesZul;
    if (readGroup(ini, kMess, QStringLiteral("MesZulBio"), r.mesZulBio)) word |= MissingMesZulBio;
    if (readGroup(ini, kMess, QStringLiteral("MesAbl"), r.mesAbl)) word |= MissingMesAbl;
    if (readGroup(ini, kFracht, QStringLiteral("FraZul"), r.fraZul)) word |= MissingFraZul;
    if (readGroup(ini, kFracht, QStringLiteral("FraZulBio"), r.fraZulBio)) word |= MissingFraZulBio;
    if (readGroup(ini, kFracht, QStringLiteral("FraAbl"), r.fraAbl)) word |= MissingFraAbl;
    if (readGroup(ini, QStringLiteral("Zulaufmengen"), QStringLiteral("Zulauf"), r.zulauf)) word |= MissingZulauf;
    if (readGroup(ini, QStringLiteral("Abbauleistung"), QStringLiteral("Abbau"), r.abbau)) word |= MissingAbbau;
    if (readGroup(ini, QStringLiteral("Auslastung"), QStringLiteral("Auslast"), r.auslast)) word |= MissingAuslast;
    return word;
}

bool Indizes_speichern(IniFile& ini, const RoleIndices& r, int type, Prompt& prompt)
{
    if (type != 1 && type != 2) {
        // The type is checked before any key is written, so a wrong type leaves the file as it
        // was.
        prompt.message(QStringLiteral("Falscher Parameter in Indizes_speichern !"));
        return false;
    }
    {
        // The batch object is destroyed at the closing brace below, and only then is
        // lastSaveFailed asked.
        const IniBatch batch(ini);
        if (type == 1) {
            writeGroup(ini, kMess, QStringLiteral("MesZul"), r.mesZul);
            writeGroup(ini, kMess, QStringLiteral("MesZulBio"), r.mesZulBio);
            writeGroup(ini, kMess, QStringLiteral("MesAbl"), r.mesAbl);
        } else {
            writeGroup(ini, kFracht, QStringLiteral("FraZul"), r.fraZul);
            writeGroup(ini, kFracht, QStringLiteral("FraZulBio"), r.fraZulBio);
            writeGroup(ini, kFracht, QStringLiteral("FraAbl"), r.fraAbl);
            writeGroup(ini, QStringLiteral("Zulaufmengen"), QStringLiteral("Zulauf"), r.zulauf);
            writeGroup(ini, QStringLiteral("Abbauleistung"), QStringLiteral("Abbau"), r.abbau);
            writeGroup(ini, QStringLiteral("Auslastung"), QStringLiteral("Auslast"), r.auslast);
        }
    }
    if (ini.lastSaveFailed()) {
        // The failure is reported through MeldungInfo, not through the prompt passed in.
        MeldungInfo(QStringLiteral("Fehler ! Indizes_speichern"));
        return false;
    }
    return true;
}

uint16_t catalogueCheck(const RoleIndices& r, const ParameterCatalogue& c)
{
    uint16_t word = 0;
    // Only Auslast, Abbau and Zulauf are checked. Example: zulauf {56, 0, 999} with 999 not in the
    // catalogue gives 0x800.
    if (anyAbsent(r.auslast, c)) word |= AbsentAuslast;
    if (anyAbsent(r.abbau, c)) word |= AbsentAbbau;
    if (anyAbsent(r.zulauf, c)) word |= AbsentZulauf;
    return word;
}

QString configurationChangedMessage(uint16_t word)
{
    // The word appears in decimal: 0x41 is shown as [65].
    return QStringLiteral("Sie haben Ihre Konfiguration geändert [%1].\r\nBitte überprüfen Sie Ihre Parameter-Indizes !")
        .arg(word);
}

} // namespace roles
