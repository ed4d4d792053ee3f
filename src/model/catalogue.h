#pragma once
// The parameter catalogue of one plant: which parameters exist under which index, their group,
// name, unit, limits, display format and formula, and the order of the day view.
// Built from the plant files XNAM32.VMR (fixed 178-byte records) and XGRUP.VMR (group lines).
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <optional>

class IniFile;

// One parameter. As decoded from XNAM32.VMR, `formula` holds the record's text as the server stores
// it (e.g. "w00012+w00013"); inside a loaded catalogue it holds the working form "$F…$".
struct ParameterDef {
    uint16_t index = 0;
    uint16_t group = 0;
    QString name;
    QString unit;
    QString headA, headB, headTop;
    double lowerLimit = 0.0;
    double upperLimit = 0.0;
    double lowerWarn = 0.0;
    double upperWarn = 0.0;
    bool missingAsZero = false;
    uint8_t precision = 0;
    uint8_t decimals = 0;
    uint8_t summaryRows = 0;
    QString formula;
    bool hasAlias = false;
    // Bytes of the record the workstation does not interpret; kept so a file read and written
    // again stays byte-identical for the server's tools.
    std::array<uint8_t, 11> reserved77{};
    std::array<uint8_t, 2> reserved124{};

    bool isComputed() const { return !formula.isEmpty(); }
};

enum SummaryRow : uint8_t {
    SummaryMaximum = 0x01,
    SummaryAnzahl = 0x02,
    SummarySumme = 0x04,
    SummaryMittelwert = 0x08,
    SummaryUeberschreitung = 0x10,
    SummaryMinimum = 0x20,
};

struct GroupDef {
    int number = 0;
    QString name;
    QList<int> members; // parameter indices in XNAM32.VMR order
};

namespace xnam {

inline constexpr int kRecordSize = 178;
inline constexpr int kNameCap = 30;
inline constexpr int kUnitCap = 8;
inline constexpr int kHeadCap = 10;
inline constexpr int kFormulaCap = 51;

QByteArray encodeRecord(const ParameterDef& def);
// Decodes the record starting at `offset`; nullopt when fewer than 178 bytes remain.
std::optional<ParameterDef> decodeRecord(const QByteArray& data, qsizetype offset = 0);

QByteArray encodeFile(const QList<ParameterDef>& defs);
// Whole file; nullopt when the size is not a multiple of 178.
std::optional<QList<ParameterDef>> decodeFile(const QByteArray& data);

bool writeFile(const QString& path, const QList<ParameterDef>& defs, QString* error = nullptr);

} // namespace xnam

namespace xgrup {

// "number,name" lines with CR LF, Windows-1252.
QByteArray encodeFile(const QList<GroupDef>& groups);
bool writeFile(const QString& path, const QList<GroupDef>& groups, QString* error = nullptr);

} // namespace xgrup

// Writes XNAM32.VMR and XGRUP.VMR into `dir` (a demo or test installation built in code).
bool writeCatalogueFiles(const QString& dir, const QList<ParameterDef>& defs, const QList<GroupDef>& groups,
                         QString* error = nullptr);

// Formats a value the way the day view shows it: fixed point with `decimals` places, rounded to
// `precision` significant digits (at most 14), decimal comma; the missing value gives "".
QString formatValue(double value, int precision, int decimals);

enum class CatalogueStatus : int {
    Loaded = 0,
    XnamMissing = 1,
    DuplicateIndex = 3,
    XgrupNotOpenable = 5,
    XnamWrongSize = 9,
    OldFormulaFormat = 10,
};

class ParameterCatalogue {
public:
    static constexpr int kMaxIndex = 253;
    static constexpr int kMaxPositions = 253;
    static constexpr int kMaxRecords = 249;
    static constexpr int kMaxGroups = 50;
    static constexpr int kMaxMembers = 50;
    static constexpr int kMaxGroupLines = 50;
    static constexpr int kFormulaSlot = 60;
    static constexpr int kNameSlot = 40;

    ParameterCatalogue();

    // --- lookups ---
    int positionOf(int index) const { return validIndex(index) ? m_position[index] : 0; }
    bool exists(int index) const { return positionOf(index) != 0; }
    int groupOf(int index) const { return validIndex(index) ? m_groupOf[index] : 0; }
    // Definition at a position 1 … positionCount; an empty definition outside.
    const ParameterDef& atPosition(int position) const;
    // Definition of an existing index; an empty definition when absent.
    const ParameterDef& byIndex(int index) const { return atPosition(positionOf(index)); }
    // Parameter index at day-list position 1 … visibleCount; 0 outside.
    int indexAtDisplay(int displayPosition) const;
    // Group number of combo item k (1-based); 0 outside.
    int groupAtCombo(int k) const;
    const QList<int>& members(int group) const;
    // Group name as shown (padded / cut to 20); empty for a group without line.
    QString groupName(int group) const;
    bool hasGroupLine(int group) const;
    QString displayValue(int index, double value) const;

    int visibleCount() const { return m_visibleCount; }
    int positionCount() const { return m_positionCount; }
    int highestGroup() const { return m_highestGroup; }
    int groupLineCount() const { return m_groupLineCount; }
    int invisible0Count() const { return m_invisible0; }
    int invisible181Count() const { return m_invisible181; }
    int group0Count() const { return m_group0Count; }
    int unitWidth() const { return m_unitWidth; }
    int recordsRead() const { return m_recordsRead; }
    const QList<int>& groupOrder() const { return m_groupOrder; }
    const QList<int>& displayOrder() const { return m_displayOrder; }

    // --- loading (each step starts from scratch; on failure what was loaded stays) ---
    struct LoadResult {
        std::optional<CatalogueStatus> status; // unset: the load ended without setting a status
        QStringList messages;                  // what the operator is shown, in order
        bool unexpectedError = false;          // ended with "Fehler ! Init_Names_und_Groups"
    };
    // The formula slot of a parameter from its XNAM32.VMR formula text: upper case; shorter than two
    // characters = entered value; "#" = old format; D/S/V get "*" and their "Par_{index}" key of
    // LIMITS.INI unless it is "0" (a missing or empty key takes its default); cut to 50
    // characters; wrapped in "$F" … "$".
    struct FormulaSlot {
        enum Kind { Entered, Formula, OldFormat } kind = Entered;
        QString slot; // "$F…$" for Formula
    };
    static FormulaSlot formulaSlot(const QString& fileText, int index, const IniFile* limits);

    // Reads XNAM32.VMR; `limits` supplies the alias flags and formula parameters (may be null:
    // then no alias and the defaults). Names are cut to maxName.
    LoadResult readXnam(const QString& path, const IniFile* limits, int maxName);
    LoadResult readXnamData(const QByteArray& data, const IniFile* limits, int maxName);
    // Pads names to maxName (slot 40) and units to unitWidth.
    void padNamesAndUnits(int maxName);
    // Reads XGRUP.VMR, then builds groupOrder and displayOrder.
    LoadResult readXgrup(const QString& path);
    LoadResult readXgrupData(const QByteArray& data);
    void buildOrders();

    // Empties every table, as before the first load.
    void clear();

private:
    static bool validIndex(int index) { return index >= 0 && index <= kMaxIndex; }

    std::array<uint8_t, kMaxIndex + 1> m_position{};
    std::array<uint8_t, kMaxIndex + 1> m_groupOf{};
    std::array<ParameterDef, kMaxPositions + 1> m_defs; // by position; [0] stays empty
    std::array<QList<int>, kMaxGroups + 1> m_members;
    std::array<int, kMaxGroups + 1> m_groupLine{};       // group number → line number (1-based), 0 = none
    QStringList m_groupLines;                            // names as read, by line
    int m_visibleCount = 0;
    int m_positionCount = 0;
    int m_highestGroup = 0;
    int m_groupLineCount = 0;
    int m_invisible0 = 0;
    int m_invisible181 = 0;
    int m_group0Count = 0;
    int m_unitWidth = 1;
    int m_recordsRead = 0;
    int m_groupNameWidth = 0;
    QList<int> m_groupOrder;
    QList<int> m_displayOrder;
};
