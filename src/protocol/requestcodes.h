#pragma once
// The two-letter codes of the server link, in one table: which side sends each, what its payload
// carries, and the file a reading code always fetches. Workstation and data server both name
// codes only through these constants, so a code cannot be misspelt on one side.
#include <QStringView>
#include <span>

namespace req {

// Request: sent by the workstation, answered by the server with the same code ("OK"/"NO").
// Notice: sent by the server unasked, between replies.
enum class Direction { Request, Notice };

enum class Payload {
    None,
    DayRecord,      // one day, 2024 bytes
    DayRecords,     // the stored days of a month, one after another
    DataInfo,       // the logbook's first and last day, 21 bytes
    MonthResult,    // a month's results, 11,881 bytes
    YearStatistics, // a year's statistics, 11,132 bytes
    File,           // a file's bytes as stored
    Text,           // Windows-1252 text
    Logon,          // scrambled password, a new one after the separator
    Challenge,      // a one-time value and the server's public key
    SealedLogon,    // the one-time value, the user and a Logon payload, sealed for the server
    Level,          // one byte: the user's level 1 … 4
    History,        // lines of recorded changes
};

// Reading files
inline constexpr char kSettingsRead[] = "CA";         // SERVER.INI (@_ANL0) or the plant's LIMITS.INI
inline constexpr char kCatalogueRead[] = "CN";        // XNAM32.VMR
inline constexpr char kGroupsRead[] = "CG";           // XGRUP.VMR
inline constexpr char kYearParametersRead[] = "CJ";   // JPARM32.VMR
inline constexpr char kReportSelectionsRead[] = "C1"; // CxP.TXT
inline constexpr char kGraphicSelectionsRead[] = "C2"; // CxG.TXT
inline constexpr char kFileRead[] = "CX";             // the file named in Name
inline constexpr char kMonthDaysRead[] = "RX";        // every stored day of the month
inline constexpr char kRemarksRead[] = "RB";          // the month's remarks
// The logbook
inline constexpr char kDataInfo[] = "DI";
inline constexpr char kDayRead[] = "DR";
inline constexpr char kPreviousDayRead[] = "HR"; // also answers the day before the first one
inline constexpr char kDayWrite[] = "DW";
inline constexpr char kQuickEntryWrite[] = "DZ";
// Results
inline constexpr char kMonthResultWrite[] = "WM";
inline constexpr char kYearStatisticsWrite[] = "WJ";
inline constexpr char kMonthResultRead[] = "RM";
inline constexpr char kYearStatisticsRead[] = "RJ";
// Writing files
inline constexpr char kFileWrite[] = "WX";
inline constexpr char kRemarksWrite[] = "WB";
// Deleting and renaming a stored selection ("{name}.CxP" / "{name}.CxG" in Name; for renaming the
// new file name is the payload). Not among the workstation's original codes: a server without
// them refuses them like any unknown code.
inline constexpr char kSelectionDelete[] = "AL";
inline constexpr char kSelectionRename[] = "AU";
// Users
inline constexpr char kLogon[] = "PP";
// The log-on that cannot be replayed (protocol/anmeldung.h): a one-time value and the server's
// key first, then the sealed log-on. Not among the original codes either.
inline constexpr char kLogonChallenge[] = "AN";
inline constexpr char kSealedLogon[] = "PV";
// Change history of day values (read only). Not one of the original codes either.
inline constexpr char kHistory[] = "AV";
// Online data acquisition (ONDAX and sewer data): no such device is connected to this server.
inline constexpr char kOnlineData[] = "DE";
inline constexpr char kSewerData[] = "DK";
// Notices: Name says what changed (USER, AKTU, DATE, TEXT), the payload is a text.
inline constexpr char kNotice[] = "XX";

struct Code {
    const char* code;
    Direction direction;
    Payload sent;     // what the request or notice carries
    Payload answered; // what an "OK" reply carries
    const char* file; // the file a reading code always fetches, or nullptr
};

std::span<const Code> codes();
// The row of a code, or nullptr for a code neither side knows.
const Code* find(QStringView code);
// The file a reading code always fetches ("CN" → "XNAM32.VMR"), or nullptr.
const char* fixedFile(QStringView code);

} // namespace req
