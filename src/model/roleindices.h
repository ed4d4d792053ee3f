#pragma once
// Which parameter of the plant plays which part in the reports (the BSB of the inflow, the day's
// total inflow, …). Kept per plant in LIMITS.INI: −1 = key missing, 0 = role not used, ≥ 1 = index.
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>

class IniFile;
class ParameterCatalogue;
class Prompt;

struct RoleIndices {
    std::array<int, 12> mesZul{};
    std::array<int, 12> mesZulBio{};
    std::array<int, 12> mesAbl{};
    std::array<int, 4> fraZul{};
    std::array<int, 4> fraZulBio{};
    std::array<int, 4> fraAbl{};
    std::array<int, 3> zulauf{};
    std::array<int, 4> abbau{};
    std::array<int, 2> auslast{};
    // Derived inflow list: BSB, CSB, N-Ges, P-Ges, BSB (biology first), NH4-N.
    std::array<int, 6> inflow{};

    RoleIndices() { fillAll(-1); inflow.fill(0); }
    void fillAll(int v);

    // Element meanings (1-based k as in the files).
    enum Mes { BSB = 1, CSB, NH4N, NO3N, NO2N, PGes, NGes, Abset, Abfilt };
    enum Fra { FraBSB = 1, FraCSB, FraPGes, FraNGes };
    enum Zul { ZulaufMin = 1, ZulaufMax, ZulaufGesamt };
    enum Aus { Auslastung = 1, EW };

    // Rebuilds `inflow` from the MesZul/MesZulBio roles.
    void deriveInflowList();
};

namespace roles {

// Missing-roles word bits.
enum : uint16_t {
    MissingMesZul = 0x1,
    MissingMesZulBio = 0x2,
    MissingMesAbl = 0x4,
    MissingFraZul = 0x8,
    MissingFraZulBio = 0x10,
    MissingFraAbl = 0x20,
    MissingZulauf = 0x40,
    MissingAbbau = 0x80,
    MissingAuslast = 0x100,
    AbsentAuslast = 0x200,
    AbsentAbbau = 0x400,
    AbsentZulauf = 0x800,
};

inline constexpr int kReservedFirst = 181;
inline constexpr int kReservedLast = 189;

// Reads all 41 keys (default −1) and returns bits 0x1 … 0x100 for the groups with a missing key.
uint16_t Indizes_lesen(const IniFile& limits, RoleIndices& r);
// Type 1 writes the 36 [Messungen] keys; type 2 [Frachten], [Zulaufmengen], [Abbauleistung],
// [Auslastung]. Any other type shows "Falscher Parameter in Indizes_speichern !" and writes nothing.
bool Indizes_speichern(IniFile& limits, const RoleIndices& r, int type, Prompt& prompt);
// Bits 0x200/0x400/0x800: an Auslast/Abbau/Zulauf role ≥ 1 names a parameter not in the catalogue.
uint16_t catalogueCheck(const RoleIndices& r, const ParameterCatalogue& catalogue);

QString configurationChangedMessage(uint16_t word);

} // namespace roles
