/*
 * Holds the one table of request and notice codes and looks rows up by their two letters. The
 * table is a static constexpr array, so the pointers find returns and the span codes returns stay
 * valid for the program's whole run.
 */
#include "protocol/requestcodes.h"

#include <QString>
#include <array>

namespace req {

namespace {

using enum Direction;
using enum Payload;

// Only five rows, CN, CG, CJ, C1 and C2, carry a file name; every other row has nullptr.
constexpr std::array kCodes{
    Code{kSettingsRead, Request, None, File, nullptr},
    Code{kCatalogueRead, Request, None, File, "XNAM32.VMR"},
    Code{kGroupsRead, Request, None, File, "XGRUP.VMR"},
    Code{kYearParametersRead, Request, None, File, "JPARM32.VMR"},
    Code{kReportSelectionsRead, Request, None, File, "CxP.TXT"},
    Code{kGraphicSelectionsRead, Request, None, File, "CxG.TXT"},
    Code{kFileRead, Request, None, File, nullptr},
    Code{kMonthDaysRead, Request, None, DayRecords, nullptr},
    Code{kRemarksRead, Request, None, File, nullptr},
    Code{kDataInfo, Request, None, Payload::DataInfo, nullptr},
    Code{kDayRead, Request, None, DayRecord, nullptr},
    Code{kPreviousDayRead, Request, None, DayRecord, nullptr},
    Code{kDayWrite, Request, DayRecord, None, nullptr},
    Code{kQuickEntryWrite, Request, DayRecord, None, nullptr},
    Code{kMonthResultWrite, Request, MonthResult, None, nullptr},
    Code{kYearStatisticsWrite, Request, YearStatistics, None, nullptr},
    Code{kMonthResultRead, Request, None, MonthResult, nullptr},
    Code{kYearStatisticsRead, Request, None, YearStatistics, nullptr},
    Code{kFileWrite, Request, File, None, nullptr},
    Code{kRemarksWrite, Request, File, None, nullptr},
    Code{kSelectionDelete, Request, None, None, nullptr},
    Code{kSelectionRename, Request, Text, None, nullptr},
    Code{kLogon, Request, Logon, Level, nullptr},
    Code{kLogonChallenge, Request, None, Challenge, nullptr},
    Code{kSealedLogon, Request, SealedLogon, Level, nullptr},
    Code{kHistory, Request, None, History, nullptr},
    Code{kOnlineData, Request, None, None, nullptr},
    Code{kSewerData, Request, None, None, nullptr},
    Code{kNotice, Notice, Text, None, nullptr},
};

} // namespace

std::span<const Code> codes() { return kCodes; }

const Code* find(QStringView code)
{
    // Linear search comparing the view with each code as Latin-1 text, case-sensitively; a code
    // listed twice would be found only at its first row.
    for (const Code& c : kCodes)
        if (code == QLatin1String(c.code))
            return &c;
    return nullptr;
}

const char* fixedFile(QStringView code)
{
    const Code* c = find(code);
    // An unknown code and a known code without a fixed file both give nullptr: "CX" gives nullptr,
    // "C1" gives "CxP.TXT".
    return c ? c->file : nullptr;
}

} // namespace req
