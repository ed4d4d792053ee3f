// "tarolog-report monat" against the real data server: evaluate, write, store and read back,
// the refused right, the fixed answers, a foreign-water dialogue that would never end, and the
// pumping station.
#include "support/report_process.h"
#include "support/server_process.h"

#include "model/helpers.h"
#include "model/monthresult.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class ReportMonat : public ReportTest {
protected:
    // This runs once for the whole suite. After the base setup it adds user NIEDRIG at level 4,
    // with the password sent on stdin. The refusal case later logs on with the name in lower case.
    static void SetUpTestSuite()
    {
        ASSERT_NO_FATAL_FAILURE(ReportTest::SetUpTestSuite());
        ASSERT_EQ(srv->runAdmin({"user", "add", "NIEDRIG", "4"}, "pw123456\n").exitCode, 0);
    }
    // A month well inside the demo logbook (which starts on 1 January of last year).
    static QDate monat(int monthsBack) { return QDate(QDate::currentDate().year(), QDate::currentDate().month(), 1).addMonths(-monthsBack); }
    // This gives the MM.yyyy form that the monat command expects, for example "03.2025".
    static QString mmjjjj(const QDate& d) { return d.toString(QStringLiteral("MM.yyyy")); }
    // This asks the server directly, with the request "RM", for the stored month of "@_ANL1". A
    // failed connection, no reply and an empty payload all give nullopt, so "nothing stored" and
    // "server unreachable" look the same here.
    static std::optional<QByteArray> gespeichert(const QDate& d)
    {
        ServerClient c;
        if (!c.connectTo(srv->port()))
            return std::nullopt;
        const auto f = c.request(QStringLiteral("RM"), QStringLiteral("@_ANL1"), d);
        if (!f || f->payload.isEmpty())
            return std::nullopt;
        return f->payload;
    }
    // A file that cannot be opened reads as an empty array, so two missing files compare as equal.
    static QByteArray lies(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // Each test gets its own directory for results, texts and CSV input.
    QTemporaryDir dir;
};

} // namespace

TEST_F(ReportMonat, EvaluateStoreAndReadBack)
{
    // Each test uses a different month (3, 4, 14 or 2 back), because the suite shares one server
    // and stored months would otherwise carry over between tests.
    const QDate m = monat(3);
    const QString r1 = dir.filePath(QStringLiteral("r1.bin")), text = dir.filePath(QStringLiteral("t.txt"));
    ReportResult r = runReport(at({"monat", mmjjjj(m), "--result", r1}));
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QByteArray erst = lies(r1);
    // The result file must have exactly the fixed size of MonthResult.
    ASSERT_EQ(erst.size(), MonthResult::kSize);
    // The decision names the month it is about.
    EXPECT_TRUE(r.err.contains(QStringLiteral("Frage: %1 %2: Nachtzufluss [l/s] → 16")
                                   .arg(helpers::monthName(m.month()))
                                   .arg(m.year())))
        << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QRegularExpression(QStringLiteral("Frage: Fremdwasser [0-9,]+ % .* beibehalten → Ja"))))
        << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("Tage gelesen: %1").arg(m.daysInMonth()))) << r.out.toStdString();
    const auto res = MonthResult::fromBytes(erst);
    ASSERT_TRUE(res);
    EXPECT_EQ(res->tageGelesen, m.daysInMonth());
    EXPECT_GT(res->twTage, 0);
    EXPECT_GT(res->einwohnerwerte, 0.0);
    // Evaluating without --store leaves nothing on the server.
    EXPECT_FALSE(gespeichert(m).has_value());

    // Storing needs a log-on, so agrclrv is used with its password on stdin. --text also writes
    // the month text to a local file.
    r = runReport(at({"--user", "agrclrv", "monat", mmjjjj(m), "--store", "--text", text}), "kiwam\n");
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("Monatsbericht gespeichert.")));
    // The stored bytes equal the result of the earlier evaluation-only run, so storing changes
    // nothing in the result.
    EXPECT_EQ(gespeichert(m), erst);
    const QString motxt = dir.filePath(QStringLiteral("server_motxt.txt"));
    // The admin tool fetches the server's copy of the month text by the name motxtName gives. It
    // must match the local --text file byte for byte.
    ASSERT_EQ(srv->runAdmin({"file", "get", "--plant", "1", monatsbericht::motxtName(m.month(), m.year()), motxt}).exitCode, 0);
    EXPECT_EQ(lies(motxt), lies(text));
    EXPECT_TRUE(lies(text).startsWith("Zulauf-Mittel_[mg/l]\t"));

    // The stored result shown again: the same bytes, nothing recomputed.
    const QString r2 = dir.filePath(QStringLiteral("r2.bin"));
    r = runReport(at({"monat", mmjjjj(m), "--use-stored", "--result", r2}));
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(lies(r2), erst);
    EXPECT_TRUE(r.err.contains(QStringLiteral("Frage: gespeicherten Monatsbericht anzeigen statt neu berechnen → Ja")))
        << r.err.toStdString();
    // With --use-stored nothing is recomputed, so the Nachtzufluss question is never asked.
    EXPECT_FALSE(r.err.contains(QStringLiteral("Nachtzufluss")));
    // Without --use-stored the month is computed anew.
    r = runReport(at({"monat", mmjjjj(m)}));
    EXPECT_TRUE(r.err.contains(QStringLiteral("statt neu berechnen → Nein"))) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("Nachtzufluss"))) << r.err.toStdString();
}

TEST_F(ReportMonat, RefusalsAndUsageErrors)
{
    const QDate m = monat(4);
    struct Case {
        const char* name;
        QStringList args;
        QByteArray stdinText;
        int exitCode;
        QString inErr;
    };
    // All cases share this path, and it must never exist afterwards: every case stops before
    // writing a result, including those refused at --store.
    const QString out = dir.filePath(QStringLiteral("r.bin"));
    // Missing rights and a missing month file exit with 1. Malformed months, missing values and an
    // unreachable server exit with 2.
    const QList<Case> cases = {
        {"store without log-on", at({"monat", mmjjjj(m), "--store", "--result", out}), {}, 1,
         QStringLiteral("Sie haben keine ausreichenden Rechte !")},
        {"store by a user below the right", at({"--user", "niedrig", "monat", mmjjjj(m), "--store", "--result", out}),
         "pw123456\n", 1, QStringLiteral("Sie haben keine ausreichenden Rechte !")},
        {"month 13", at({"monat", "13.2026"}), {}, 2, QStringLiteral("Ungültiger Monat")},
        {"no month", at({"monat"}), {}, 2, QStringLiteral("Monat fehlt")},
        {"junk month", at({"monat", "März"}), {}, 2, QStringLiteral("erwartet: MM.JJJJ")},
        {"result without file", at({"monat", mmjjjj(m), "--result"}), {}, 2, QStringLiteral("braucht einen Wert")},
        {"month before the logbook", at({"monat", "01.1990", "--result", out}), {}, 1,
         QStringLiteral("Monatsdatei localhost_@_ANL1_DATA_1_1990.zzz nicht gefunden !")},
        {"no server", {"--port", QString::number(ServerProcess::freePort()), "monat", mmjjjj(m)}, {}, 2,
         QStringLiteral("antwortet nicht")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ReportResult r = runReport(c.args, c.stdinText);
        EXPECT_EQ(r.exitCode, c.exitCode) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(c.inErr)) << r.err.toStdString();
        EXPECT_FALSE(QFile::exists(out));
    }
    // None of the cases stored the month.
    EXPECT_FALSE(gespeichert(m).has_value());
}

TEST_F(ReportMonat, EndlessForeignWaterDialogueStopsWithoutWriting)
{
    // Dry weather only at the weekends: the minimum on Monday … Friday does not exist, the share
    // exceeds 100 % and keeping it asks again and again.
    const QDate m = monat(14);
    // The CSV has a semicolon-separated header and CRLF lines. Saturdays and Sundays (dayOfWeek 6
    // and 7) get the value 1, and weekdays get 3.
    QString csv = QStringLiteral("Datum;1\r\n");
    for (QDate d = m; d.month() == m.month(); d = d.addDays(1))
        csv += QStringLiteral("%1;%2\r\n").arg(d.toString(QStringLiteral("dd.MM.yyyy"))).arg(d.dayOfWeek() >= 6 ? 1 : 3);
    const QString csvPath = dir.filePath(QStringLiteral("wetter.csv"));
    {
        QFile f(csvPath);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(csv.toLatin1());
    }
    // The import puts the generated days into plant 1 for that month on the server.
    ASSERT_EQ(srv->runAdmin({"import", "--plant", "1", csvPath}).exitCode, 0);

    const QString out = dir.filePath(QStringLiteral("r.bin"));
    // --result and --store are both requested, so the checks below can show that neither of them
    // happened.
    const ReportResult r = runReport(at({"--user", "agrclrv", "monat", mmjjjj(m), "--result", out, "--store"}), "kiwam\n");
    // The run ends with exit code 1 and reports the foreign-water warning. It leaves no result
    // file and no stored month.
    EXPECT_EQ(r.exitCode, 1) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("Meldung: Achtung ! Fremdwasserberechnung ergibt"))) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("abgebrochen, nichts geschrieben")));
    EXPECT_FALSE(QFile::exists(out));
    EXPECT_FALSE(gespeichert(m).has_value());
}

// Plant 2 is treated as a pumping station. It prints statistics with one count per day and asks no
// questions.
TEST_F(ReportMonat, PumpingStationHasStatisticsOnly)
{
    const QDate m = monat(2);
    ReportResult r = runReport(at({"--plant", "2", "monat", mmjjjj(m)}));
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("(Pumpstation)")));
    EXPECT_TRUE(r.out.contains(QStringLiteral("Anzahl %1").arg(m.daysInMonth()))) << r.out.toStdString();
    EXPECT_FALSE(r.err.contains(QStringLiteral("Frage:")));
    const QString out = dir.filePath(QStringLiteral("r.bin"));
    // For this plant, asking for a result file fails with exit code 1 and no file is written.
    r = runReport(at({"--plant", "2", "monat", mmjjjj(m), "--result", out}));
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_FALSE(QFile::exists(out));
}
