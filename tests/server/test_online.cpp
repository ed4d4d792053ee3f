// Online data acquisition: day values formed from a drop folder's readings, written with the
// checks of a workstation's entry, the typed values kept, the re-fetch, and the administrator's
// import with the same checks. The flows run against the real server on a small plant whose
// catalogue has one computed load.
#include "calc/Neuberechnung.h"
#include "model/catalogue.h"
#include "model/dayrecord.h"
#include "protocol/TCP_Defs.h"
#include "server/online.h"
#include "support/parameter.h"
#include "support/server_process.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

namespace {

using namespace server::online;

// Fixed day for every flow; the fixture sets the server's today three days later, so this day and
// the day after it are already in the past.
const QDate kTag(2026, 11, 4);
// Plant key sent with each day request; the wire protocol uses it as it stands.
const QString P1 = QStringLiteral("@_ANL1");

// ---- forming day values -------------------------------------------------------------------

struct Bildungsfall {
    // Aggregation name as it appears in the third column of a mapping line.
    const char* bildung;
    int tagesbeginn; // minutes
    // Expected (day, value) pairs, in the order the formed days come out of Einlesung::tage.
    std::vector<std::pair<QDate, double>> erwartet;
};

// Readings: 4.11. 06:00 = 2, 4.11. 18:00 = 6 (written before 07:00), 4.11. 07:00 = 4,
// 5.11. 06:45 = 10, 5.11. 07:00 = 1. At 0:00 the days are {2,4,6} and {10,1}; at 7:00 the 3rd
// holds {2}, the 4th {4,6,10} and the 5th {1}.
TEST(OnlineBildung, EachAggregationWithDayBoundariesAtMidnightAndSeven)
{
    // The three days that readings can fall on once the day starts at 07:00.
    const QDate d3 = kTag.addDays(-1), d4 = kTag, d5 = kTag.addDays(1);
    // "letzter Wert" goes by timestamp, not by file order. At midnight, day 4 yields 6 (the 18:00
    // reading) although 4 (07:00) stands later in the file. For "Anzahl über Schwelle" with factor
    // 0,25 and threshold 5, the 07:00 day 4 holds {4,6,10}. Two readings exceed 5, so 2 × 0.25 =
    // 0.5.
    const Bildungsfall faelle[] = {
        {"Mittel", 0, {{d4, 4}, {d5, 5.5}}},
        {"Mittel", 420, {{d3, 2}, {d4, 20.0 / 3}, {d5, 1}}},
        {"Summe", 0, {{d4, 12}, {d5, 11}}},
        {"Summe", 420, {{d3, 2}, {d4, 20}, {d5, 1}}},
        {"Minimum", 0, {{d4, 2}, {d5, 1}}},
        {"Minimum", 420, {{d3, 2}, {d4, 4}, {d5, 1}}},
        {"Maximum", 0, {{d4, 6}, {d5, 10}}},
        {"Maximum", 420, {{d3, 2}, {d4, 10}, {d5, 1}}},
        {"letzter Wert", 0, {{d4, 6}, {d5, 1}}},
        {"letzter Wert", 420, {{d3, 2}, {d4, 10}, {d5, 1}}},
        {"Anzahl über Schwelle", 0, {{d4, 0.25}, {d5, 0.25}}},
        {"Anzahl über Schwelle", 420, {{d3, 0}, {d4, 0.5}, {d5, 0}}},
    };
    QTemporaryDir dir;
    QFile f(dir.filePath("m.csv"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The third row uses an ISO timestamp among dd.MM.yyyy ones, so both forms must be read from
    // one file. A reading at exactly 07:00 opens the new day rather than closing the old one.
    f.write("Zeitstempel;Messstelle;Wert\r\n04.11.2026 06:00;M;2\r\n04.11.2026 18:00;M;6\r\n"
            "2026-11-04T07:00:00;M;4\r\n05.11.2026 06:45;M;10\r\n05.11.2026 07:00;M;1\r\n");
    f.close();
    // Only parameter 7 exists in this catalogue, so the single mapping line is accepted; no names
    // or computed parameters are needed.
    Katalog k;
    k.vorhanden = {7};
    for (const Bildungsfall& fall : faelle) {
        // A counting aggregation needs the extra factor and threshold columns, which the mapping
        // parser otherwise refuses.
        const bool zaehlt = QByteArray(fall.bildung) == "Anzahl über Schwelle";
        const auto z = leseZuordnung(QByteArray("M;7;") + fall.bildung + (zaehlt ? ";0,25;5" : ""), k);
        ASSERT_EQ(z.size(), 1u);
        Quelle q;
        // 420 minutes puts the day boundary at 07:00, which moves the 5.11. 06:45 reading back
        // into day 4.
        q.tagesbeginn = fall.tagesbeginn;
        Einlesung e;
        // An invalid QDate is passed as the start date, so the run is expected to take every
        // reading in the file.
        leseDatei(f.fileName(), q, z, QDate(), e);
        std::vector<std::pair<QDate, double>> got;
        // The first part of each key is a Julian day number; the key order gives the days in
        // ascending order.
        for (const auto& [key, teil] : e.tage)
            got.emplace_back(QDate::fromJulianDay(key.first), teil.wert(z[0]).value_or(-1));
        ASSERT_EQ(got.size(), fall.erwartet.size()) << fall.bildung << " " << fall.tagesbeginn;
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].first, fall.erwartet[i].first) << fall.bildung << " " << fall.tagesbeginn;
            EXPECT_NEAR(got[i].second, fall.erwartet[i].second, 1e-12) << fall.bildung << " " << fall.tagesbeginn;
        }
    }
}

TEST(OnlineZahlen, NumbersAsPlantsWriteThemNeverAThousandTimesOff)
{
    struct Fall {
        const char* text;
        Dezimal dezimal;
        std::optional<double> wert;
        bool unterGrenze = false;
    };
    // In comma mode a lone point counts as the decimal separator, except when exactly three digits
    // follow it. That case could be a thousands group, so "5.650" yields no number, while
    // "7.399.585" is unambiguous through its repeated grouping. A leading "<" marks a value below
    // the detection limit and keeps the number after it, even with a space in between.
    const Fall faelle[] = {
        {"8,0", Dezimal::Komma, 8.0},
        {"12.5", Dezimal::Komma, 12.5}, // a single point is the comma, as typing reads it
        {"5.650", Dezimal::Komma, std::nullopt}, // thousands or decimal? refused
        {"7.399.585", Dezimal::Komma, 7399585.0},
        {"1.234,5", Dezimal::Komma, 1234.5},
        {"1.23.4", Dezimal::Komma, std::nullopt},
        {"1,2,3", Dezimal::Komma, std::nullopt},
        {"<0,05", Dezimal::Komma, 0.05, true},
        {"-3,5", Dezimal::Komma, -3.5},
        {"1,5E3", Dezimal::Komma, 1500.0},
        {"abc", Dezimal::Komma, std::nullopt},
        {"nan", Dezimal::Komma, std::nullopt},
        {"7.25", Dezimal::Punkt, 7.25},
        {"5,650", Dezimal::Punkt, std::nullopt},
        {"1,234.5", Dezimal::Punkt, 1234.5},
        {"< 0.05", Dezimal::Punkt, 0.05, true},
    };
    for (const Fall& f : faelle) {
        // Each text is read as a byte view, so the "<" and space handling happen inside leseZahl,
        // not in the test.
        const auto z = leseZahl(QByteArrayView(f.text), f.dezimal);
        // Refused and accepted texts must agree before the value is compared, so a refusal never
        // dereferences an empty result.
        ASSERT_EQ(z.has_value(), f.wert.has_value()) << f.text;
        if (z) {
            EXPECT_DOUBLE_EQ(z->wert, *f.wert) << f.text;
            EXPECT_EQ(z->unterGrenze, f.unterGrenze) << f.text;
        }
    }
}

// A mapping must name an existing, stored parameter, once and with a known aggregation.
TEST(OnlineZuordnung, RefusesWhatCannotFeedAParameter)
{
    Katalog k;
    k.vorhanden = {1, 2, 4};
    k.berechnet = {4};
    // Parameter names are looked up in this table; "pH-Wert" finds the entry under "PH-WERT", so
    // matching ignores case.
    k.namen = {{QStringLiteral("PH-WERT"), 2}};
    // A line starting with "#" and the heading row are skipped, so the only mapping is the PH
    // line.
    EXPECT_EQ(leseZuordnung("# Kommentar\r\nMessstelle;Parameter;Bildung\r\nPH;pH-Wert;Mittel\r\n", k).at(0).parameter, 2);
    // The refused inputs, in order: the computed parameter 4; number 9, absent from the catalogue;
    // an unknown name; an unknown aggregation; a count without factor and threshold; two points
    // feeding parameter 1; and a line with too few columns.
    for (const char* bad : {"Q;4;Summe", "Q;9;Summe", "Q;Unbekannt;Summe", "Q;1;Median", "Q;1;Anzahl über Schwelle",
                            "Q;1;Summe\r\nR;1;Mittel", "Q;1"}) {
        EXPECT_THROW(leseZuordnung(bad, k), Fehler) << bad;
    }
}

// ---- against the real server ----------------------------------------------------------------

ParameterDef param(int index, const char* name, const char* formula, double lo, double hi, double wlo, double whi)
{
    // Every test parameter is created with the same second argument, 1.
    return testParameter(index, 1, name, formula, lo, hi, wlo, whi);
}

// Test assertions inside a void helper only end the helper on failure, not the calling test.
void schreibe(const QString& path, const QByteArray& content)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // A short write fails here rather than leaving a partly written file for the server.
    ASSERT_EQ(f.write(content), content.size());
}

// A plant whose process control system drops readings of six points (one of them feeding two
// parameters), and a lab value typed by hand feeding the computed load.
class Online : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Today lies three days after kTag, so the flows write into past days that the plant
        // already covers.
        srv.setToday(kTag.addDays(3));
        ASSERT_EQ(srv.runAdmin({"init"}).exitCode, 0);
        const QString d = srv.dataDir();
        // Parameter 4 is the only computed one: Zulaufmenge times CSB divided by 1000. Its limits
        // are wide enough never to refuse a load.
        schreibe(d + "/c", xnam::encodeFile({param(1, "Zulaufmenge", "", 0, 50000, 0, 20000),
                                             param(2, "pH-Wert", "", 4, 11, 6.5, 9),
                                             param(3, "CSB", "", 0, 3000, 0, 1500),
                                             param(4, "CSB-Fracht", "W00001*W00003/1000", 0, 1e6, 0, 1e6),
                                             param(5, "O2 minimal", "", 0, 20, 0, 20), param(6, "O2 maximal", "", 0, 20, 0, 20),
                                             param(7, "Gebläse", "", 0, 24, 0, 24), param(8, "Temperatur", "", 0, 40, 0, 40)}));
        schreibe(d + "/g", xgrup::encodeFile({GroupDef{1, QStringLiteral("Werte"), {}}}));
        schreibe(d + "/l", "[Anlage]\r\n");
        // The plant starts three days before kTag, so every day used by the tests lies inside its
        // range.
        const auto r = srv.runAdmin({"plant", "add", "Testwerk", "--catalogue", d + "/c", "--groups", d + "/g", "--limits",
                                     d + "/l", "--from", wire::formatDate(kTag.addDays(-3))});
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        // A user at level 4, used to show that this level may not trigger a re-fetch.
        ASSERT_EQ(srv.runAdmin({"user", "add", "LESER", "4"}, "pw123456\n").exitCode, 0);
        // O2 feeds two parameters (minimum and maximum). T is mapped, but the day files have no T
        // column, so parameter 8 stays missing. Points are given by name (Zulaufmenge) or by
        // number.
        schreibe(d + "/zuordnung.csv", "Messstelle;Parameter;Bildung;Faktor;Schwelle\r\nQ;Zulaufmenge;Summe\r\nPH;2;Mittel\r\n"
                                       "O2;5;Minimum\r\nO2;6;Maximum\r\nGEB;7;Anzahl über Schwelle;0,25;5\r\nT;8;Mittel\r\n"
                                       "CSB;3;letzter Wert\r\n");
        QFile ini(d + "/vazaduvizozid.ini");
        ASSERT_TRUE(ini.open(QIODevice::Append));
        // Adds the source section ONDAX to the server's ini; its name reappears in the history
        // rows and in the --quelle option. The drop folder and mapping paths are relative to the
        // data directory.
        ini.write("\r\n[Online Anlage1 ONDAX]\r\nOrdner=ablage\r\nZuordnung=zuordnung.csv\r\nRuhezeit=200\r\n");
        ini.close();
        // The folder is created lazily by ablegen or by a test, not here.
        ordner = d + "/ablage";
    }

    // Writes the file under a temporary name and renames it into the folder, as a process
    // control system should; waits until the server has taken it.
    bool ablegen(const QString& name, const QByteArray& content)
    {
        QDir().mkpath(ordner);
        // The leading dot keeps the half-written file under a name the server does not take.
        const QString tmp = ordner + "/." + name;
        schreibe(tmp, content);
        if (!QFile::rename(tmp, ordner + "/" + name))
            return false;
        // Polls for at most 200 × 50 ms = 10 s. The file vanishing from the folder is the only
        // sign that the server has moved it to eingelesen or fehlerhaft.
        for (int i = 0; i < 200; ++i) {
            if (!QFile::exists(ordner + "/" + name))
                return true;
            QThread::msleep(50);
        }
        return false;
    }

    DayRecord tag(ServerClient& c, const QDate& d)
    {
        DayRecord r;
        // Asks for the stored day with "DR". A failed request leaves the record
        // default-constructed after recording the failure.
        const auto f = c.request("DR", P1, d);
        EXPECT_TRUE(f && f->header.status == "OK");
        if (f)
            r.fromBytes(f->payload);
        return r;
    }

    QString importLog()
    {
        QFile f(srv.dataDir() + "/online-import.log");
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

    // Counts output lines minus one heading line, so an unchanged count means no history row was
    // written.
    int historyRows() { return static_cast<int>(srv.runAdmin({"history", "--plant", "1"}).out.count('\n')) - 1; }

    ServerProcess srv;
    QString ordner;
};

// A day's file: Q every quarter hour 25 m³ (2400 m³), pH from 7.0 to 7.4, oxygen 1.5 … 2.5,
// a blower above 5 kW for 20 readings, a lab value of 400 mg/l at 08:00.
QByteArray tagesdatei(const QDate& d, const char* ph = "7,2")
{
    // The last column is named CSB; no T column exists, so parameter 8 never gets a value.
    QByteArray out = "Zeitstempel;Q;PH;O2;GEB;CSB\r\n";
    for (int i = 0; i < 96; ++i) {
        // Row i is at hour i/4 and minute (i%4)·15; i = 32 is therefore 08:00 and i = 95 is 23:45.
        const QString t = QStringLiteral("%1 %2:%3").arg(d.toString("dd.MM.yyyy")).arg(i / 4, 2, 10, QLatin1Char('0')).arg(i % 4 * 15, 2, 10, QLatin1Char('0'));
        // Oxygen is 2 except at 02:30 (1,5) and 12:30 (2,5), which become the day's minimum and
        // maximum.
        const QString o2 = i == 10 ? "1,5" : i == 50 ? "2,5" : "2";
        // The blower reads 30 in the first 20 rows and 0,5 afterwards; with factor 0,25 and
        // threshold 5 this gives 20 × 0.25 = 5. Only the first row takes the pH argument.
        out += (t + ";25;" + (i == 0 ? QString::fromLatin1(ph) : QStringLiteral("7,2")) + ";" + o2 + ";" + (i < 20 ? "30" : "0,5") +
                ";" + (i == 32 ? "400" : "") + "\r\n")
                   .toLatin1();
    }
    return out;
}

TEST_F(Online, FileLandsDayValuesStoredComputedValueRecomputedWorkstationsTold)
{
    ASSERT_TRUE(srv.start());
    ServerClient ws, andere;
    ASSERT_TRUE(ws.connectTo(srv.port()));
    ASSERT_TRUE(andere.connectTo(srv.port()));
    // The second workstation opens the day first; the test then expects it to be told of the
    // import by an AKTU notice.
    ASSERT_TRUE(andere.request("DI", P1, kTag));

    // pH 12 in the first reading lifts the day's mean to 7.2521, still inside; a later day's
    // pH beyond the hard limit is refused while its other values are stored.
    ASSERT_TRUE(ablegen("tag1.csv", tagesdatei(kTag, "12")));
    std::optional<wire::Frame> note;
    // Other frames are skipped until AKTU arrives or no frame comes within 3 s.
    while ((note = andere.nextFrame(3000)) && note->header.name != "AKTU") {
    }
    ASSERT_TRUE(note) << "no AKTU at the other workstation";
    EXPECT_EQ(note->header.command, "XX");

    DayRecord r = tag(ws, kTag);
    // 96 readings of 25 summed: 2400.
    EXPECT_DOUBLE_EQ(r.param(1), 2400);
    EXPECT_NEAR(r.param(2), (7.2 * 95 + 12) / 96, 1e-9);
    EXPECT_DOUBLE_EQ(r.param(3), 400);
    // 2400 × 400 / 1000 = 960.
    EXPECT_DOUBLE_EQ(r.param(4), 960); // the load, computed at once
    EXPECT_DOUBLE_EQ(r.param(5), 1.5);
    EXPECT_DOUBLE_EQ(r.param(6), 2.5);
    EXPECT_DOUBLE_EQ(r.param(7), 5);
    EXPECT_TRUE(isMissing(r.param(8)));
    EXPECT_TRUE(QFile::exists(ordner + "/eingelesen/tag1.csv"));

    // Every reading of a day is beyond pH's hard limit: that value is refused and named, the rest stored.
    QByteArray sauer = tagesdatei(kTag.addDays(1));
    // The default first pH is also 7,2, so every pH cell becomes 3,1. The mean 3.1 lies below the
    // hard limit of 4.
    sauer.replace(";7,2;", ";3,1;");
    ASSERT_TRUE(ablegen("tag2.csv", sauer));
    r = tag(ws, kTag.addDays(1));
    EXPECT_TRUE(isMissing(r.param(2)));
    EXPECT_DOUBLE_EQ(r.param(1), 2400);
    // Parameters 1 and 3 are still stored, so the load is recomputed as before: 960.
    EXPECT_DOUBLE_EQ(r.param(4), 960);
    EXPECT_TRUE(importLog().contains("05.11.2026 Wert 2 (pH-Wert) = 3,1 liegt nicht innerhalb der Grenzen von 4 bis 11 - abgelehnt."))
        << importLog().toStdString();

    // The workstation's own computation of the stored day finds nothing to correct.
    const auto check = srv.runAdmin({"check", "--plant", "1"});
    // The admin check recomputes stored days; finding nothing "neu berechnet" means the import
    // already left the load consistent.
    EXPECT_FALSE(check.out.contains("neu berechnet")) << check.out.toStdString();
    const auto h = srv.runAdmin({"history", "--plant", "1", "--param", "1"});
    EXPECT_TRUE(h.out.contains("ONDAX;Server;Online: tag1.csv")) << h.out.toStdString();
}

TEST_F(Online, TypedValueKeptByImportAndReFetchImportedValuesReplaced)
{
    ASSERT_TRUE(srv.start());
    ServerClient ws;
    ASSERT_TRUE(ws.connectTo(srv.port()));
    // Logs on with this account; logon returns 1, a level the re-fetch permits.
    ASSERT_EQ(ws.logon("agrclrv", "kiwam"), 1);
    DayRecord typed = tag(ws, kTag);
    typed.setParam(3, 380); // the lab's value, typed before the file came
    // The day is read first and written back with only CSB changed, so the write does not blank
    // other values.
    ASSERT_EQ(ws.request("DW", P1, kTag, typed.toBytes())->header.status, "OK");

    ASSERT_TRUE(ablegen("tag.csv", tagesdatei(kTag)));
    DayRecord r = tag(ws, kTag);
    EXPECT_DOUBLE_EQ(r.param(3), 380);
    // The load uses the typed 380, not the file's 400: 2400 × 380 / 1000 = 912.
    EXPECT_DOUBLE_EQ(r.param(4), 2400 * 380 / 1000.0);
    EXPECT_TRUE(importLog().contains("04.11.2026 Wert 3 (CSB): eingegebener Wert 380 bleibt, Online-Wert 400."));

    // The archived file corrected (the system re-sent a day); the re-fetch takes it, the typed value stays.
    QByteArray neu = tagesdatei(kTag);
    neu.replace(";25;", ";30;");
    // Overwrites the archived copy in place; a re-fetch reads from eingelesen, not from the drop
    // folder.
    schreibe(ordner + "/eingelesen/tag.csv", neu);
    ServerClient anonym;
    ASSERT_TRUE(anonym.connectTo(srv.port()));
    // The re-fetch is refused before logon and for level 4.
    EXPECT_EQ(anonym.request("DE", P1, kTag)->header.name, "Nicht angemeldet.");
    ServerClient leser;
    ASSERT_TRUE(leser.connectTo(srv.port()));
    ASSERT_EQ(leser.logon("LESER", "pw123456"), 4);
    EXPECT_EQ(leser.request("DE", P1, kTag)->header.name, "Sie haben keine ausreichenden Rechte !");
    // "DK" is answered with this message for the plant.
    EXPECT_EQ(ws.request("DK", P1, kTag)->header.name, "Keine Online-Datenerfassung vorhanden.");

    // A longer 20 s timeout is given to the re-fetch request.
    const auto de = ws.request("DE", P1, kTag, {}, {}, 20000);
    ASSERT_TRUE(de);
    EXPECT_EQ(de->header.status, "OK") << de->header.name.toStdString();
    std::optional<wire::Frame> note;
    while ((note = ws.nextFrame(3000)) && note->header.name != "AKTU") {
    }
    // The AKTU can arrive before the reply to DE and is then already held among the client's
    // notices, so either place counts.
    EXPECT_TRUE(note || std::any_of(ws.notices().begin(), ws.notices().end(),
                                    [](const wire::Frame& f) { return f.header.name == "AKTU"; }))
        << "no AKTU after the re-fetch";
    r = tag(ws, kTag);
    // 96 × 30 = 2880; the load becomes 2880 × 380 / 1000 = 1094.4.
    EXPECT_DOUBLE_EQ(r.param(1), 2880);
    EXPECT_DOUBLE_EQ(r.param(3), 380);
    EXPECT_DOUBLE_EQ(r.param(4), 2880 * 380 / 1000.0);
    const auto h = srv.runAdmin({"history", "--plant", "1", "--param", "1"}).out;
    // The history row carries the old and new value and the user who triggered the re-fetch,
    // written in capitals.
    EXPECT_TRUE(h.contains(";2400;2880;AGRCLRV;")) << h.toStdString();
}

TEST_F(Online, SameFileTwiceChangesNothingAndADaySpreadOverFilesIsFormedFromAll)
{
    ASSERT_TRUE(srv.start());
    const QByteArray ganz = tagesdatei(kTag);
    // Offset of the 12:00 row; everything before it is the morning file.
    const qsizetype mitte = ganz.indexOf(QStringLiteral("%1 12:00").arg(kTag.toString("dd.MM.yyyy")).toLatin1());
    const QByteArray kopf = ganz.left(ganz.indexOf('\n') + 1);
    ASSERT_TRUE(ablegen("vormittag.csv", ganz.left(mitte)));
    // The afternoon file gets the heading again, since each file is read on its own.
    ASSERT_TRUE(ablegen("nachmittag.csv", kopf + ganz.mid(mitte)));
    ServerClient ws;
    ASSERT_TRUE(ws.connectTo(srv.port()));
    EXPECT_DOUBLE_EQ(tag(ws, kTag).param(1), 2400);
    // The minimum (02:30) is in the morning file and the maximum (12:30) in the afternoon file, so
    // both values prove that the day is formed from both files.
    EXPECT_DOUBLE_EQ(tag(ws, kTag).param(5), 1.5);
    EXPECT_DOUBLE_EQ(tag(ws, kTag).param(6), 2.5);

    const int vorher = historyRows();
    // Same bytes as the afternoon file under a new name, so detection goes by content rather than
    // by file name.
    ASSERT_TRUE(ablegen("nochmal.csv", kopf + ganz.mid(mitte)));
    EXPECT_EQ(historyRows(), vorher);
    EXPECT_DOUBLE_EQ(tag(ws, kTag).param(1), 2400);
    EXPECT_TRUE(importLog().contains("nochmal.csv: derselbe Inhalt wurde schon eingelesen (nachmittag.csv); nichts geändert."));
}

TEST_F(Online, DamagedFileMovedAsideWithItsReasonNothingStored)
{
    ASSERT_TRUE(srv.start());
    QByteArray kaputt = tagesdatei(kTag);
    // The letter O replaces a zero. Counting the heading as row 1, 00:30 is row 4, which the
    // reason file names.
    kaputt.replace("04.11.2026 00:30", "04.11.2026 0O:30");
    const int vorher = historyRows();
    ASSERT_TRUE(ablegen("kaputt.csv", kaputt));
    EXPECT_TRUE(QFile::exists(ordner + "/fehlerhaft/kaputt.csv"));
    QFile grund(ordner + "/fehlerhaft/kaputt.csv.grund.txt");
    ASSERT_TRUE(grund.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromLatin1(grund.readAll()), QStringLiteral("Zeile 4: ungültiger Zeitstempel \"04.11.2026 0O:30\".\r\n"));
    // The whole file is refused, including its valid rows: no history row and no Zulaufmenge for
    // the day.
    EXPECT_EQ(historyRows(), vorher);
    ServerClient ws;
    ASSERT_TRUE(ws.connectTo(srv.port()));
    EXPECT_TRUE(isMissing(tag(ws, kTag).param(1)));
    EXPECT_TRUE(srv.log().contains("1 Dateien fehlerhaft")) << srv.log().toStdString();

    // A link is never followed: its target could be a file only the server may read.
    schreibe(srv.dataDir() + "/geheim.txt", "nur für den Server\r\n");
    ASSERT_TRUE(QFile::link(srv.dataDir() + "/geheim.txt", ordner + "/geheim.csv"));
    // Waits for a few polls of the folder; a link that was taken would have been moved or given a
    // reason file.
    QThread::msleep(2500);
    EXPECT_TRUE(QFileInfo(ordner + "/geheim.csv").isSymLink());
    EXPECT_FALSE(QFileInfo::exists(ordner + "/fehlerhaft/geheim.csv.grund.txt"));
}

TEST_F(Online, CommandLineReFetchFromADay)
{
    // The server is not started; the admin command reads the drop folder itself.
    QDir().mkpath(ordner);
    schreibe(ordner + "/tag.csv", tagesdatei(kTag));
    const auto r = srv.runAdmin({"online", "--plant", "1", "--from", wire::formatDate(kTag), "--quelle", "ONDAX"});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    // Six values: parameters 1, 2, 3, 5, 6 and 7. T has no column, and the computed load is not
    // counted.
    EXPECT_TRUE(r.out.contains("1 Dateien, 96 Zeilen, 6 Werte an 1 Tagen gespeichert")) << r.out.toStdString();
    // An unknown source name ends with exit code 1.
    EXPECT_EQ(srv.runAdmin({"online", "--plant", "1", "--from", "04.11.2026", "--quelle", "Kanal"}).exitCode, 1);
}

// ---- the administrator's import --------------------------------------------------------------

TEST_F(Online, AdministratorsImportChecksLimitsRecomputesAndReadsNumbersSafely)
{
    struct Fall {
        const char* name;
        QByteArray csv;
        QStringList extra;
        int exitCode;
        const char* ausgabe; // a line of stdout (exit 0) or stderr
        std::vector<std::pair<int, double>> danach; // values of 04.11. afterwards
    };
    // Only days in the date column; the cases below share this one day.
    const QByteArray d = "04.11.2026";
    // The cases run in this order against the same day, and each one starts from what the previous
    // one stored. For example, "an empty cell" keeps the 25000 written by the case before it,
    // giving a load of 25000 × 300 / 1000 = 7500. "12.399,0" and "1.234,5" give 12399 × 1234.5 /
    // 1000 = 15306.5655. A failing case leaves the day unchanged, so Zulaufmenge stays 12399.
    const Fall faelle[] = {
        {"hard limit refused, rest of the day stored, load recomputed", "Datum;2;1;3\r\n" + d + ";99;1000;200\r\n", {}, 0,
         "Zeile 2: Wert 2 (pH-Wert) = 99 liegt nicht innerhalb der Grenzen von 4 bis 11 - nicht übernommen.",
         {{2, kMissing}, {1, 1000}, {4, 200}}},
        {"warning limit stored with a note", "Datum;1\r\n" + d + ";25000\r\n", {}, 0,
         "Zeile 2: Wert 1 (Zulaufmenge) = 25000 liegt außerhalb der Warngrenzen von 0 bis 20000 - übernommen.",
         {{1, 25000}, {4, 5000}}},
        {"an empty cell leaves the stored value", "Datum;1;3\r\n" + d + ";;300\r\n", {}, 0, "1 Tage eingelesen.",
         {{1, 25000}, {3, 300}, {4, 7500}}},
        {"a short row too", "Datum;3;1\r\n" + d + ";310\r\n", {}, 0, "1 Tage eingelesen.",
         {{1, 25000}, {3, 310}, {4, 7750}}},
        {"only on request it deletes", "Datum;1;3\r\n" + d + ";;300\r\n", {"--leere-loeschen"}, 0, "1 Tage eingelesen.",
         {{1, kMissing}, {3, 300}, {4, kMissing}}},
        {"names in the heading, thousands points read as thousands", "Datum;Zulaufmenge;csb\r\n" + d + ";12.399,0;1.234,5\r\n",
         {}, 0, "1 Tage eingelesen.", {{1, 12399}, {3, 1234.5}, {4, 15306.5655}}},
        {"5.650 is ambiguous", "Datum;1\r\n" + d + ";5.650\r\n", {}, 1, "\"5.650\" ist keine Zahl", {{1, 12399}}},
        {"detection limit", "Datum;3\r\n" + d + ";<0,05\r\n", {}, 0,
         "Zeile 2, Spalte 2: \"<0,05\" unter der Bestimmungsgrenze, mit 0,05 übernommen.", {{3, 0.05}}},
        {"comma-separated", "Datum,1\r\n" + d + ",500,30\r\n", {}, 1, "Als Trennzeichen wird \";\" erwartet.", {}},
        {"comma-separated rows", "Datum;1;3\r\n" + d + ",500,30\r\n", {}, 1,
         "Zeile 2: ungültiges Datum \"04.11.2026,500,30\". Als Trennzeichen wird \";\" erwartet.", {}},
        {"without checks, as for an old logbook", "Datum;2\r\n" + d + ";99\r\n", {"--ohne-pruefung"}, 0,
         "Ohne Prüfung eingelesen: Grenzen nicht geprüft, berechnete Werte nicht neu berechnet", {{2, 99}}},
    };
    for (const Fall& f : faelle) {
        schreibe(srv.dataDir() + "/in.csv", f.csv);
        const auto r = srv.runAdmin(QStringList{"import", "--plant", "1"} + f.extra + QStringList{srv.dataDir() + "/in.csv"});
        EXPECT_EQ(r.exitCode, f.exitCode) << f.name << ": " << r.err.toStdString();
        // Success messages are sought on stdout, failures on stderr.
        EXPECT_TRUE((f.exitCode == 0 ? r.out : r.err).contains(QString::fromUtf8(f.ausgabe)))
            << f.name << ":\n" << r.out.toStdString() << r.err.toStdString();
        // Cases that fail before storing anything have no values to check.
        if (f.danach.empty())
            continue;
        const auto e = srv.runAdmin({"export", "--plant", "1", "--from", "04.11.2026", "--to", "04.11.2026",
                                     srv.dataDir() + "/out.csv"});
        QFile out(srv.dataDir() + "/out.csv");
        ASSERT_TRUE(out.open(QIODevice::ReadOnly));
        // Row 1 is the day's data line after the heading. Its first cell is the date, so the cell
        // index equals the parameter number.
        const QStringList cells = QString::fromLatin1(out.readAll()).split("\r\n").value(1).split(';');
        for (const auto& [index, wert] : f.danach) {
            const QString cell = cells.value(index);
            // A missing value is exported as an empty cell.
            if (isMissing(wert))
                EXPECT_TRUE(cell.isEmpty()) << f.name << ": Wert " << index << " = " << cell.toStdString();
            else
                EXPECT_NEAR(QString(cell).replace(',', '.').toDouble(), wert, 1e-9) << f.name << ": Wert " << index;
        }
    }
}

} // namespace
