#pragma once
// Users and rights: the installation's table of which level each function needs, its file
// RECHTE.VMR (up to 20 records of 32 bytes), and the scrambling every password is sent in.
#include <QByteArray>
#include <QString>
#include <array>

namespace rechte {

// Entries of the rights table, counted from 1 as the file stores them.
enum Right {
    MonatsprotokollSpeichern = 1,
    JahresberichtSpeichern = 2,
    GrenzwerteAendern = 3,
    MonatsprotokollEinstellen = 4,
    ParameterIndizesEinstellen = 5,
    MesswerteEingeben = 6,
    Schnelleingabe = 7,
    AqsWerteEingeben = 8,
    MitExternenServernVerbinden = 9,
    OnlineDatenAbrufen = 10,
    // Not among the workstation's built-in names: deleting and renaming stored selections, which
    // the data server checks. An installation's file without it leaves it to level 1.
    AuswahlenVerwalten = 11,
};
inline constexpr char kAuswahlenVerwaltenName[] = "Auswahlen löschen/umbenennen";

inline constexpr int kEntries = 20;
inline constexpr int kRecordSize = 32;
inline constexpr int kNameCapacity = 30;

struct Entry {
    QString name;
    quint8 level = 1;
};

struct RightsTable {
    std::array<Entry, kEntries> entries;

    RightsTable(); // built-in table: names of entries 1 … 10, every level 1
    static QString builtInName(int entry);
    quint8 level(int entry) const { return (entry >= 1 && entry <= kEntries) ? entries[entry - 1].level : 1; }
    void setAllLevels(quint8 level);
    // A function guarded by entry k may be used when attribute ≤ level of entry k.
    bool allows(int entry, int attribute) const { return attribute <= level(entry); }

    QByteArray toFile() const; // 20 records
};

// Result of reading RECHTE.VMR content.
struct ReadResult {
    bool ok = false;          // false: first record not "Monatsprotokoll speichern" (or no record)
    int records = 0;          // records read
};
// Reads up to 20 records into table (entries not in the file keep their values). When the name
// of entry 1 is not "Monatsprotokoll speichern" after a record, reading stops with ok = false and
// the caller applies the fallback.
ReadResult readFile(const QByteArray& content, RightsTable& table);

// Character i (from 1) of the first 30 becomes (code − 18 + i) mod 256; the rest is unchanged.
QByteArray scramble(const QByteArray& plain);
QByteArray unscramble(const QByteArray& scrambled);

// The separator between old and new password in the "PP" payload.
inline constexpr char kNewPasswordSeparator = static_cast<char>(0xFF);

} // namespace rechte
