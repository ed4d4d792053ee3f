// The month cache against a scripted peer: file names, refresh by age, period files and the
// day-by-day month of the quick-entry grid.
#include "serverlink/scripted_peer.h"
#include "editors/qgri.h"

#include <QDateTime>
#include <QFileInfo>

namespace {

// The records the peer holds for a month: every day, values marking the day.
QByteArray monthContent(int month, int year)
{
    // Concatenates the serialized records of every day of the month, passing the 0-based day index
    // to dayOf. For example, March 2004 gives 31 records.
    QByteArray out;
    const QDate first(year, month, 1);
    for (int d = 0; d < first.daysInMonth(); ++d)
        out += dayOf(first.addDays(d), d).toBytes();
    return out;
}

// Walks the content in steps of DayRecord::kSize and decodes each step. A trailing partial record
// is skipped by the loop condition. A record without a readable date still counts, as an invalid
// QDate. For example, 3*kSize+5 bytes give 3 dates.
QList<QDate> datesIn(const QByteArray& content)
{
    QList<QDate> out;
    for (qsizetype off = 0; off + DayRecord::kSize <= content.size(); off += DayRecord::kSize) {
        DayRecord r;
        r.fromBytes(content, off);
        out.append(r.date().value_or(QDate()));
    }
    return out;
}

} // namespace

// The expected names show the server with dots turned into underscores, then the plant, "DATA",
// the month without a leading zero, the year and ".zzz". The settings are copied, changed and set
// back before each name is built.
TEST_F(LinkTest, MonthFileNames)
{
    struct Case {
        const char* server;
        const char* plant;
        int month, year;
        const char* name;
    } cases[] = {
        {"localhost", "@_ANL1", 3, 2004, "localhost_@_ANL1_DATA_3_2004.zzz"},
        {"192.168.0.10", "@_ANL3", 12, 2005, "192_168_0_10_@_ANL3_DATA_12_2005.zzz"},
        {"server.klaerwerk.de", "@_ANL20", 1, 1999, "server_klaerwerk_de_@_ANL20_DATA_1_1999.zzz"},
    };
    for (const Case& c : cases) {
        // The server has to be in the link's settings before monthFileName is called, because the
        // name is derived from it.
        TcpIpSettings s = link->settings();
        s.server = QString::fromLatin1(c.server);
        link->setSettings(s);
        link->setPlant(QString::fromLatin1(c.plant));
        EXPECT_EQ(link->monthFileName(c.month, c.year), QString::fromLatin1(c.name));
    }
}

// A missing file is always fetched, and an interval of 0 refetches even a 1-minute-old copy. A
// modification time 10 minutes in the future counts as current even at interval 0. With a 5-minute
// interval, 2 minutes keeps the copy and 6 minutes refetches it.
TEST_F(LinkTest, MonthIsFetchedWhenMissingOrOlderThanTheRefreshInterval)
{
    struct Case {
        const char* what;
        bool cached;
        int ageMinutes; // negative: modification time in the future
        int refresh;
        bool fetched;
    } cases[] = {
        {"missing", false, 0, 0, true},        {"interval 0 refetches", true, 1, 0, true},
        {"future time stamp", true, -10, 0, false}, {"fresh within 5 minutes", true, 2, 5, false},
        {"older than 5 minutes", true, 6, 5, true},
    };
    const QString name = link->monthFileName(3, 2004);
    const QByteArray fresh = monthContent(3, 2004);
    // One RX answer serves every case, so each fetch writes the same fresh content.
    answer(QStringLiteral("RX"), {okReply(QStringLiteral("RX"), fresh)});
    for (const Case& c : cases) {
        TcpIpSettings s = link->settings();
        s.aktualisierungMinutes = c.refresh;
        link->setSettings(s);
        // Each case starts without a cached file, so an earlier case's fetch cannot affect it.
        QFile::remove(file(name));
        if (c.cached) {
            writeFile(name, "alt");
            QFile f(file(name));
            ASSERT_TRUE(f.open(QIODevice::ReadWrite));
            // ageMinutes of -10 sets the time 600 seconds ahead of now.
            ASSERT_TRUE(f.setFileTime(QDateTime::currentDateTime().addSecs(-60 * c.ageMinutes),
                                      QFileDevice::FileModificationTime));
        }
        // Clearing here makes the count below refer to this case's call only.
        peer.requests.clear();

        EXPECT_EQ(link->Monat_Holen(3, 2004), 0) << c.what;
        QCoreApplication::processEvents();
        ASSERT_EQ(peer.requests.size(), c.fetched ? 1 : 0) << c.what;
        if (c.fetched) {
            EXPECT_EQ(peer.requests[0].header.command, QStringLiteral("RX"));
            // The request names the first day of the month in dd.MM.yyyy form and the fixture's
            // plant.
            EXPECT_EQ(peer.requests[0].header.date, QStringLiteral("01.03.2004"));
            EXPECT_EQ(peer.requests[0].header.plant, QStringLiteral("@_ANL1"));
        }
        // Without a fetch, the old "alt" bytes stay exactly as written.
        EXPECT_EQ(readFile(name), c.fetched ? fresh : QByteArray("alt")) << c.what;
    }
}

// An OK reply with no content still returns 0, but it deletes the cached copy instead of keeping
// the old bytes.
TEST_F(LinkTest, MonthTheServerDoesNotSendLeavesNoStaleCopy)
{
    const QString name = link->monthFileName(4, 2004);
    writeFile(name, "vom letzten Mal");
    {
        QFile f(file(name));
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(QDateTime::currentDateTime().addSecs(-60), QFileDevice::FileModificationTime));
    }
    answer(QStringLiteral("RX"), {okReply(QStringLiteral("RX"))});
    EXPECT_EQ(link->Monat_Holen(4, 2004), 0);
    EXPECT_FALSE(QFile::exists(file(name)));
}

TEST_F(LinkTest, MonthFetchFailureIsReported)
{
    // A silent peer makes the fetch return -1 and log the file name, built from server 127.0.0.1.
    // The 2010 call lies outside the date range, sends nothing and returns 0.
    EXPECT_EQ(link->Monat_Holen(5, 2004), -1); // peer stays silent
    EXPECT_TRUE(log.has(QStringLiteral("Netzwerkfehler beim Lesen der Monatsdaten : 127_0_0_1_@_ANL1_DATA_5_2004.zzz")));

    // Outside the logbook nothing is asked and nothing failed.
    EXPECT_EQ(link->Monat_Holen(5, 2010), 0);
}

TEST_F(LinkTest, PeriodFileJoinsTheMonthsInOrder)
{
    // The last argument, 731, equals the days from 1.1.2003 to 31.12.2004 inclusive (365 + 366).
    link->setDateRange(QDate(2003, 1, 1), QDate(2004, 12, 31), 731);
    // Each request's date picks the month to answer, and January 2004 comes back empty.
    peer.handler = [](const wire::Frame& r) {
        const QDate d = wire::parseDate(r.header.date);
        // January 2004 is missing on the server.
        const QByteArray content = (d == QDate(2004, 1, 1)) ? QByteArray() : monthContent(d.month(), d.year());
        return QList<QByteArray>{okReply(QStringLiteral("RX"), content)};
    };

    // This joins November 2003 (30 days), December (31) and February 2004 (29, a leap year). The
    // empty January only raises a prompt, and the call still returns 0.
    EXPECT_EQ(link->Monate_Lesen(QStringLiteral("STATDAT.ZZZ"), QDate(2003, 11, 1), QDate(2004, 2, 1)), 0);
    const QList<QDate> dates = datesIn(readFile(QStringLiteral("STATDAT.ZZZ")));
    ASSERT_EQ(dates.size(), 30 + 31 + 29);
    EXPECT_EQ(dates.first(), QDate(2003, 11, 1));
    // November fills indexes 0 to 29 and December 30 to 60, so index 61 is the first February day.
    EXPECT_EQ(dates[60], QDate(2003, 12, 31));
    EXPECT_EQ(dates[61], QDate(2004, 2, 1)); // January left a gap
    EXPECT_EQ(dates.last(), QDate(2004, 2, 29));
    EXPECT_TRUE(prompt.messages.contains(
        QStringLiteral("Monatsdatei 127_0_0_1_@_ANL1_DATA_1_2004.zzz nicht gefunden !")));

    // One month only, into a target that held something before.
    EXPECT_EQ(link->Monate_Lesen(QStringLiteral("JAHRDAT.ZZZ"), QDate(2003, 6, 1), QDate(2003, 6, 1)), 0);
    // June alone gives 30 records.
    EXPECT_EQ(datesIn(readFile(QStringLiteral("JAHRDAT.ZZZ"))).size(), 30);
    // Rewriting the same target with all of 2003 gives 365 rather than 395 records, so the target
    // is replaced, not appended to.
    EXPECT_EQ(link->Monate_Lesen(QStringLiteral("JAHRDAT.ZZZ"), QDate(2003, 1, 1), QDate(2003, 12, 1)), 0);
    EXPECT_EQ(datesIn(readFile(QStringLiteral("JAHRDAT.ZZZ"))).size(), 365);
}

// March times out, so the call returns -1 and names the month in the prompt. The file keeps
// January and February (31 + 29) and nothing after March.
TEST_F(LinkTest, PeriodFileStopsAtAMonthThatCannotBeFetched)
{
    link->setDateRange(QDate(2003, 1, 1), QDate(2004, 12, 31), 731);
    peer.handler = [](const wire::Frame& r) {
        const QDate d = wire::parseDate(r.header.date);
        if (d.month() == 3)
            return QList<QByteArray>{}; // no answer: time-out
        return QList<QByteArray>{okReply(QStringLiteral("RX"), monthContent(d.month(), d.year()))};
    };
    EXPECT_EQ(link->Monate_Lesen(QStringLiteral("STATDAT.ZZZ"), QDate(2004, 1, 1), QDate(2004, 6, 1)), -1);
    EXPECT_TRUE(prompt.messages.contains(QStringLiteral("Fehler beim Lesen der Monatsdaten von März 2004")));
    EXPECT_EQ(datesIn(readFile(QStringLiteral("STATDAT.ZZZ"))).size(), 31 + 29);
}

TEST_F(LinkTest, MonthReadDayByDay)
{
    // This range covers the 3rd to the 10th, 8 days.
    link->setDateRange(QDate(2004, 3, 3), QDate(2004, 3, 10), 8);
    const QDate wrongFrom(2004, 3, 9);
    // The 4th gets an error reply. From the 9th on, each record is dated five days late, so the
    // 9th comes back as the 14th.
    peer.handler = [&](const wire::Frame& r) {
        QDate d = wire::parseDate(r.header.date);
        if (d.day() == 4) // the server has no record for this day
            return QList<QByteArray>{wire::buildReply(QStringLiteral("DR"), QStringLiteral("@_ANL1"), false, "?", QStringLiteral("fehlt"))};
        const QDate sent = d >= wrongFrom ? d.addDays(5) : d;
        return QList<QByteArray>{okReply(QStringLiteral("DR"), dayOf(sent, d.day()).toBytes(), QStringLiteral("7"))};
    };
    std::array<DayRecord, 31> days;
    // A February record is put in slot 0 to show that days before the range are cleared rather
    // than left as they were.
    days[0] = dayOf(QDate(2004, 2, 1));

    // Days 1 and 2 lie before the logbook; reading ends at the last day, at the out-of-order day.
    EXPECT_EQ(link->Monat_Lesen(QDate(2004, 3, 1), QDate(2004, 3, 31), days), 9);
    EXPECT_EQ(days[0], DayRecord());
    EXPECT_EQ(days[1], DayRecord());
    EXPECT_EQ(days[2].date(), QDate(2004, 3, 3));
    // The 4th's error reply leaves an empty record, not the previous day's record.
    EXPECT_EQ(days[3], DayRecord()); // not a copy of the 3rd
    EXPECT_EQ(days[4].date(), QDate(2004, 3, 5));
    EXPECT_EQ(days[7].date(), QDate(2004, 3, 8));
    EXPECT_EQ(days[9], DayRecord());
    // Seven requests cover the 3rd to the 9th. The 1st and 2nd lie before the range, and the 10th
    // is never asked for.
    ASSERT_EQ(peer.requests.size(), 7);
    EXPECT_EQ(peer.requests.first().header.date, QStringLiteral("03.03.2004"));
    EXPECT_TRUE(prompt.messages.contains(QStringLiteral(
        "Fehler ! Datumsfolge ist nicht kontinuierlich !\r\nBitte überprüfen Sie die Tagebuchdatei.")));
}

TEST_F(LinkTest, MonthReadStopsOnNetworkFailure)
{
    // The 3rd gets no answer, so reading ends with -1. The 2nd keeps its record and the 3rd stays
    // empty.
    peer.handler = [](const wire::Frame& r) {
        const QDate d = wire::parseDate(r.header.date);
        if (d.day() == 3)
            return QList<QByteArray>{};
        return QList<QByteArray>{okReply(QStringLiteral("DR"), dayOf(d).toBytes(), QStringLiteral("1"))};
    };
    std::array<DayRecord, 31> days;
    EXPECT_EQ(link->Monat_Lesen(QDate(2004, 5, 1), QDate(2004, 5, 31), days), -1);
    EXPECT_TRUE(prompt.messages.contains(QStringLiteral("Netzwerkfehler beim Lesen der Tageswerte !")));
    EXPECT_EQ(days[1].date(), QDate(2004, 5, 2));
    EXPECT_EQ(days[2], DayRecord());
}

// Empty or blank cells and a lone x or X parse as kMissing. Comma and dot both act as decimal
// separators, and surrounding spaces are ignored. Text that is not a single finite number,
// including "xx", inf and nan, yields nullopt.
TEST(GridCellTest, Parsing)
{
    struct Case {
        const char* text;
        std::optional<double> value;
    } cases[] = {{"", kMissing},   {"  ", kMissing}, {"x", kMissing},    {"X", kMissing},
                 {"3,5", 3.5},     {"3.5", 3.5},     {" -0,25 ", -0.25}, {"12", 12.0},
                 {"abc", std::nullopt}, {"1,2,3", std::nullopt}, {"xx", std::nullopt},
                 {"inf", std::nullopt}, {"nan", std::nullopt}};
    for (const Case& c : cases)
        EXPECT_EQ(Schnelleingabe::parseGridCell(QString::fromLatin1(c.text)), c.value) << c.text;
}

// Each GridRow gives a parameter number and one cell per day, starting at the start date.
TEST_F(LinkTest, MonthWrittenBackDayByDay)
{
    peer.handler = [](const wire::Frame& r) { return QList<QByteArray>{okReply(r.header.command)}; };
    std::array<DayRecord, 31> days;
    for (int i = 0; i < 3; ++i)
        days[i] = dayOf(QDate(2004, 3, 1 + i), 50);
    const QList<Schnelleingabe::GridRow> rows{{2, {QStringLiteral("3,5"), QStringLiteral(""), QStringLiteral("7.25")}},
                                          {5, {QStringLiteral("x"), QStringLiteral("1"), QStringLiteral("2")}},
                                          {251, {QStringLiteral("9"), QStringLiteral("9"), QStringLiteral("9")}}};
    int passes = 0;
    // The recompute callback runs 9 times here for 3 days and 3 rows.
    auto recompute = [&](DayRecord& d) {
        ++passes;
        d.setParam(10, d.param(2) * 2);
    };

    // This writes three days from 1 March, and each day goes out as a DZ request.
    EXPECT_EQ(Schnelleingabe::Monat_Schreiben(*link, &prompt, QDate(2004, 3, 1), 3, rows, days, recompute), 0);
    EXPECT_EQ(passes, 9);
    ASSERT_EQ(peer.requests.size(), 3);
    for (int p = 0; p < 3; ++p) {
        const wire::Frame& f = peer.requests[p];
        EXPECT_EQ(f.header.command, QStringLiteral("DZ"));
        EXPECT_EQ(f.header.date, wire::formatDate(QDate(2004, 3, 1 + p)));
        DayRecord sent;
        ASSERT_TRUE(sent.fromBytes(f.payload));
        EXPECT_EQ(sent.date(), QDate(2004, 3, 1 + p)); // the grid cannot move a day
        // Parameter 1 has no row, so it goes out as it was in the days array, at 50.
        EXPECT_EQ(sent.param(1), 50.0);                // rows not in the grid keep their value
    }
    DayRecord d1, d2;
    d1.fromBytes(peer.requests[0].payload);
    d2.fromBytes(peer.requests[1].payload);
    // "3,5" becomes 3.5, and the callback then doubles it into parameter 10 (7.0).
    EXPECT_EQ(d1.param(2), 3.5);
    EXPECT_EQ(d1.param(5), kMissing);
    EXPECT_EQ(d1.param(10), 7.0);
    // The empty cell for day 2 stores kMissing.
    EXPECT_EQ(d2.param(2), kMissing);
    // The days array itself is updated, so day 3 holds 7.25 after the call.
    EXPECT_EQ(days[2].param(2), 7.25);
}

TEST_F(LinkTest, MonthWriteTellsOfValuesOutsideTheLogbook)
{
    // The grid of a logbook's first month also shows the days before it began.
    link->setDateRange(QDate(2004, 3, 3), QDate(2004, 12, 31), 304);
    peer.handler = [](const wire::Frame& r) { return QList<QByteArray>{okReply(r.header.command)}; };
    std::array<DayRecord, 31> days;
    const QList<Schnelleingabe::GridRow> rows{{4, {QStringLiteral("5"), QStringLiteral(""), QStringLiteral("7")}}};
    // Day 3 is still sent, but the value on day 1 makes the result -1, and a single prompt names
    // 01.03.2004.
    EXPECT_EQ(Schnelleingabe::Monat_Schreiben(*link, &prompt, QDate(2004, 3, 1), 3, rows, days, {}), -1);
    ASSERT_EQ(peer.requests.size(), 1);
    EXPECT_EQ(peer.requests[0].header.date, QStringLiteral("03.03.2004"));
    ASSERT_EQ(prompt.messages.size(), 1) << prompt.messages.join('|').toStdString();
    EXPECT_TRUE(prompt.messages[0].contains(QStringLiteral("01.03.2004")));
}

TEST_F(LinkTest, MonthWriteStopsAtABadCell)
{
    peer.handler = [](const wire::Frame& r) { return QList<QByteArray>{okReply(r.header.command)}; };
    std::array<DayRecord, 31> days;
    const QList<Schnelleingabe::GridRow> rows{{4, {QStringLiteral("1"), QStringLiteral("1a"), QStringLiteral("2")}}};
    EXPECT_EQ(Schnelleingabe::Monat_Schreiben(*link, &prompt, QDate(2004, 3, 1), 3, rows, days, {}), -1);
    // The message gives the day and then the parameter, so "2/4" means day 2, row 4.
    EXPECT_TRUE(prompt.messages.contains(QStringLiteral("Falsche Eingabe bei : Tag/Nr. > 2/4")));
    // Checked before the first write: day 1 is not sent either, so "nothing saved" holds.
    EXPECT_TRUE(peer.requests.isEmpty());

    peer.requests.clear();
    // A day count of 0 is refused with the "more than 31" message, and nothing is sent.
    EXPECT_EQ(Schnelleingabe::Monat_Schreiben(*link, &prompt, QDate(2004, 3, 1), 0, rows, days, {}), -1);
    EXPECT_TRUE(prompt.messages.contains(QStringLiteral("Fehler in Monat_Schreiben !\r\nMehr als 31 Monatstage.")));
    EXPECT_TRUE(peer.requests.isEmpty());
}

TEST_F(LinkTest, MonthWriteSendsOnlyTouchedCellsAndDays)
{
    // The days carry values with more decimals than the grid shows, such as 12.3456 displayed as
    // "12,35".
    peer.handler = [](const wire::Frame& r) { return QList<QByteArray>{okReply(r.header.command)}; };
    // Lab values with more decimals than the grid's two; the cells show them rounded.
    std::array<DayRecord, 31> days;
    for (int i = 0; i < 4; ++i) {
        days[i] = dayOf(QDate(2004, 3, 1 + i), 50);
        days[i].setParam(2, 0.125 + i);
        days[i].setParam(5, 12.3456);
    }
    const std::array<DayRecord, 31> stored = days;
    // Formats each day's value with two decimals and a comma, as the grid shows it.
    auto shown = [&](int parameter) {
        QStringList out;
        for (int i = 0; i < 4; ++i)
            out << QString::number(days[i].param(parameter), 'f', 2).replace(QLatin1Char('.'), QLatin1Char(','));
        return out;
    };
    struct Case {
        const char* what;
        int day;        // 0-based column edited, -1 = none
        int parameter;  // edited row
        const char* text;
        double sent;    // value the edited cell is stored as
    } cases[] = {
        {"nothing edited", -1, 2, "", 0},
        {"other row of day 3", 2, 5, "7,5", 7.5},
        {"same row of day 2", 1, 2, "4", 4.0},
        {"cleared", 3, 5, " x", kMissing},
    };
    for (const Case& c : cases) {
        peer.requests.clear();
        days = stored;
        // Each row also carries the text it showed. A cell still equal to that text counts as
        // untouched, and its stored value goes back unrounded.
        QList<Schnelleingabe::GridRow> rows{{2, shown(2), shown(2)}, {5, shown(5), shown(5)}};
        if (c.day >= 0)
            rows[c.parameter == 2 ? 0 : 1].cells[c.day] = QString::fromLatin1(c.text);
        int passes = 0;
        // With nothing edited, no day is sent and the callback never runs.
        EXPECT_EQ(Schnelleingabe::Monat_Schreiben(*link, &prompt, QDate(2004, 3, 1), 4, rows, days, [&](DayRecord&) { ++passes; }), 0) << c.what;
        if (c.day < 0) {
            EXPECT_TRUE(peer.requests.isEmpty()) << c.what;
            EXPECT_EQ(passes, 0) << c.what;
            continue;
        }
        ASSERT_EQ(peer.requests.size(), 1) << c.what;
        EXPECT_EQ(peer.requests[0].header.date, wire::formatDate(QDate(2004, 3, 1 + c.day))) << c.what;
        DayRecord sent;
        ASSERT_TRUE(sent.fromBytes(peer.requests[0].payload));
        DayRecord expected = stored[c.day];
        expected.setParam(c.parameter, c.sent);
        // Every other value of the day goes back exactly as it was read.
        EXPECT_EQ(sent.toBytes(), expected.toBytes()) << c.what;
        // The days that were not edited keep their exact stored bytes in the array.
        for (int i = 0; i < 4; ++i)
            if (i != c.day)
                EXPECT_EQ(days[i].toBytes(), stored[i].toBytes()) << c.what << " day " << i + 1;
    }
}

TEST_F(LinkTest, MonthWriteChecksEveryCellBeforeTheFirstWrite)
{
    peer.handler = [](const wire::Frame& r) { return QList<QByteArray>{okReply(r.header.command)}; };
    std::array<DayRecord, 31> days;
    for (int i = 0; i < 3; ++i)
        days[i] = dayOf(QDate(2004, 3, 1 + i), 50);
    const std::array<DayRecord, 31> stored = days;
    // "51,50" matches the unedited cells, so only the differing cells count as edits.
    const QStringList shown{QStringLiteral("51,50"), QStringLiteral("51,50"), QStringLiteral("51,50")};
    // Good edits on days 1 and 2, the bad cell on day 3 in the second row.
    const QList<Schnelleingabe::GridRow> rows{{2, {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("51,50")}, shown},
                                          {5, {QStringLiteral("3"), QStringLiteral("51,50"), QStringLiteral("4;5")}, shown}};
    // The bad "4;5" on day 3 is found before the good edits on days 1 and 2 are sent or stored.
    // That leaves one prompt, no requests and an unchanged days array.
    EXPECT_EQ(Schnelleingabe::Monat_Schreiben(*link, &prompt, QDate(2004, 3, 1), 3, rows, days, {}), -1);
    EXPECT_EQ(prompt.messages, QStringList{QStringLiteral("Falsche Eingabe bei : Tag/Nr. > 3/5")});
    EXPECT_TRUE(peer.requests.isEmpty());
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(days[i], stored[i]) << "day " << i + 1;
}
