// "tarolog-report abschluss" against the real data server: months closed for every plant and
// read back equal to a fresh evaluation, the archive opened with its readers, a second run that
// changes nothing, the check of what a month lacks, and failures that stop one plant only.
#include "support/report_process.h"
#include "support/server_process.h"

#include "../output/pdftext.h"
#include "model/cp1252.h"
#include "reports/monthly/monatsluecken.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <functional>
#include <gtest/gtest.h>

namespace {

class ReportAbschluss : public ReportTest {
protected:
    // The suite's server is shared by all tests, so the user NIEDRIG with level 4 is added once
    // here. It serves the "user below the right" case.
    static void SetUpTestSuite()
    {
        ASSERT_NO_FATAL_FAILURE(ReportTest::SetUpTestSuite());
        ASSERT_EQ(srv->runAdmin({"user", "add", "NIEDRIG", "4"}, "pw123456\n").exitCode, 0);
    }
    // The user option comes first, then at() puts the port in front. The stdin line each call
    // passes answers the log-on.
    static QStringList alsAgrclrv(QStringList args) { return at(QStringList{"--user", "agrclrv"} + args); }
    // Returns the first of the month monthsBack months before the current one; monat(0) is the
    // running month. Each test uses its own offset, because a month that one test closes on the
    // shared server would read as "bereits abgeschlossen" in another.
    static QDate monat(int monthsBack)
    {
        const QDate t = QDate::currentDate();
        return QDate(t.year(), t.month(), 1).addMonths(-monthsBack);
    }
    static QString mmjjjj(const QDate& d) { return d.toString(QStringLiteral("MM.yyyy")); }
    // Uses a fresh client per call and addresses the plant as "@_ANL<n>". A failed connection and
    // an empty payload both give nullopt, so "not stored" and "server unreachable" look the same
    // here.
    static std::optional<QByteArray> gespeichert(const QString& cmd, int plant, const QDate& d)
    {
        ServerClient c;
        if (!c.connectTo(srv->port()))
            return std::nullopt;
        const auto f = c.request(cmd, QStringLiteral("@_ANL%1").arg(plant), d);
        if (!f || f->payload.isEmpty())
            return std::nullopt;
        return f->payload;
    }
    static QByteArray lies(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Every file under dir with its modification time.
    static QMap<QString, QDateTime> stand(const QString& dir)
    {
        QMap<QString, QDateTime> out;
        QDir d(dir);
        // A lambda cannot name itself, so it takes itself as `self` for the recursion.
        const auto add = [&](const auto& self, const QString& p) -> void {
            for (const QFileInfo& fi : QDir(p).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot)) {
                if (fi.isDir())
                    self(self, fi.filePath());
                else
                    out.insert(d.relativeFilePath(fi.filePath()), fi.lastModified());
            }
        };
        add(add, dir);
        return out;
    }
    static void importiere(int plant, const QString& csv, QTemporaryDir& dir)
    {
        // The CSV is written as Latin-1 to the same file name on each call, so a later import
        // replaces the earlier file.
        const QString path = dir.filePath(QStringLiteral("import.csv"));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(csv.toLatin1());
        f.close();
        // The gaps as the test makes them: an empty cell deletes, and nothing is recomputed.
        const auto r = srv->runAdmin({"import", "--ohne-pruefung", "--leere-loeschen", "--plant", QString::number(plant), path});
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    }
    // The archived spreadsheet as LibreOffice reads it, converted to CSV; nullopt with the
    // reason when LibreOffice is missing or fails.
    static std::optional<QString> libreOfficeCsv(const QString& sheet, QString& why)
    {
        // A missing soffice is reported with "not installed" in `why`. Callers use that text to
        // skip instead of fail.
        const QString exe = QStandardPaths::findExecutable(QStringLiteral("soffice"));
        if (exe.isEmpty()) {
            why = QStringLiteral("LibreOffice (soffice) is not installed");
            return std::nullopt;
        }
        QTemporaryDir out;
        QProcess p;
        // A separate profile inside the temporary directory keeps the conversion from touching or
        // waiting on another LibreOffice profile.
        p.start(exe, {QStringLiteral("-env:UserInstallation=file://") + out.filePath(QStringLiteral("profil")),
                      QStringLiteral("--headless"), QStringLiteral("--convert-to"), QStringLiteral("csv"),
                      QStringLiteral("--outdir"), out.path(), sheet});
        // A hung conversion is killed after three minutes.
        if (!p.waitForFinished(180000)) {
            p.kill();
            why = QStringLiteral("soffice hung");
            return std::nullopt;
        }
        // LibreOffice names its output after the sheet's base name. When that file is absent, its
        // error output becomes the reason.
        const QString csv = out.filePath(QFileInfo(sheet).completeBaseName() + QStringLiteral(".csv"));
        if (!QFile::exists(csv)) {
            why = QString::fromLocal8Bit(p.readAllStandardError());
            return std::nullopt;
        }
        return QString::fromUtf8(lies(csv));
    }
};

} // namespace

TEST_F(ReportAbschluss, ClosesEveryPlantArchivesAndASecondRunChangesNothing)
{
    // Two months back is closed for every plant. Both plants must report "abgeschlossen", and the
    // first also confirms the stored monthly report.
    const QDate m = monat(2);
    QTemporaryDir archiv;
    ReportResult r = runReport(alsAgrclrv({"abschluss", mmjjjj(m), "--alle-anlagen", "--archiv", archiv.path()}), "kiwam\n");
    ASSERT_EQ(r.exitCode, 0) << r.out.toStdString() << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("Musterstadt %1: abgeschlossen (Monatsbericht gespeichert").arg(mmjjjj(m))))
        << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("Pumpwerk Nord %1: abgeschlossen").arg(mmjjjj(m)))) << r.out.toStdString();

    // What was stored is what a fresh evaluation of the month gives, to the bit; the month text
    // went along with it.
    const auto stored = gespeichert(QStringLiteral("RM"), 1, m);
    ASSERT_TRUE(stored.has_value());
    QTemporaryDir dir;
    const QString frisch = dir.filePath(QStringLiteral("frisch.bin")), text = dir.filePath(QStringLiteral("frisch.txt"));
    // A fresh "monat" run writes result and text files. Both must equal what the closing stored on
    // the server.
    r = runReport(at({"monat", mmjjjj(m), "--result", frisch, "--text", text}));
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(*stored, lies(frisch));
    const QString motxt = dir.filePath(QStringLiteral("server.txt"));
    // The server's month text is named with the month unpadded ("MOTXT_3_<year>.txt" for March).
    // The archive's report pads it instead ("Monatsbericht_<year>_03.pdf").
    ASSERT_EQ(srv->runAdmin({"file", "get", "--plant", "1", QStringLiteral("MOTXT_%1_%2.txt").arg(m.month()).arg(m.year()), motxt})
                  .exitCode,
              0);
    EXPECT_EQ(lies(motxt), lies(text));

    const QString jahr = QString::number(m.year());
    const QString mb = QStringLiteral("Monatsbericht_%1_%2.pdf").arg(m.year()).arg(m.month(), 2, 10, QLatin1Char('0'));
    const QDir muster(archiv.filePath(QStringLiteral("Musterstadt/") + jahr));
    const QDir pumpe(archiv.filePath(QStringLiteral("Pumpwerk Nord/") + jahr));
    for (const QString& f : {muster.filePath(mb), muster.filePath(QStringLiteral("Monatstabelle_") + jahr + QStringLiteral(".TXT")),
                             muster.filePath(QStringLiteral("Luecken.txt")), pumpe.filePath(mb)})
        EXPECT_GT(QFileInfo(f).size(), 0) << f.toStdString();
    // The gap list starts with a header of the form "Monat MM.yyyy" for the closed month.
    EXPECT_TRUE(lies(muster.filePath(QStringLiteral("Luecken.txt"))).startsWith("Monat " + mmjjjj(m).toLatin1()));
    // A missing pdftotext fails the test instead of skipping, because without it the archived
    // reports are not checked at all.
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty()) {
        ADD_FAILURE() << "pdftotext is not installed: the archived reports cannot be read";
    } else {
        const pdftext::Document doc = pdftext::read(muster.filePath(mb));
        ASSERT_TRUE(doc.ok);
        EXPECT_NE(doc.find(QStringLiteral("Monatsübersicht"), 1), nullptr);
        EXPECT_TRUE(pdftext::read(pumpe.filePath(mb)).ok);
    }

    // Again: everything is closed already, not a byte changes, on the server or in the archive.
    const auto vorher = stand(archiv.path());
    r = runReport(alsAgrclrv({"abschluss", mmjjjj(m), "--alle-anlagen", "--archiv", archiv.path()}), "kiwam\n");
    ASSERT_EQ(r.exitCode, 0) << r.out.toStdString() << r.err.toStdString();
    // On the second run, both plants report that nothing changed, so the phrase appears exactly
    // twice. The archive's map of times and the stored bytes must be unchanged.
    EXPECT_EQ(r.out.count(QStringLiteral("bereits abgeschlossen, nichts geändert.")), 2) << r.out.toStdString();
    EXPECT_EQ(stand(archiv.path()), vorher);
    EXPECT_EQ(gespeichert(QStringLiteral("RM"), 1, m), stored);

    // An archive lost afterwards is laid out again from the stored month, which stays as it is.
    QDir(archiv.filePath(QStringLiteral("Musterstadt"))).removeRecursively();
    r = runReport(alsAgrclrv({"abschluss", mmjjjj(m), "--archiv", archiv.path()}), "kiwam\n");
    ASSERT_EQ(r.exitCode, 0) << r.out.toStdString() << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("gespeicherter Monatsbericht"))) << r.out.toStdString();
    EXPECT_TRUE(QFile::exists(muster.filePath(mb)));
    EXPECT_EQ(gespeichert(QStringLiteral("RM"), 1, m), stored);
}

TEST_F(ReportAbschluss, DecemberClosesTheYearWithReportAndSpreadsheets)
{
    const int year = QDate::currentDate().year() - 1;
    QTemporaryDir archiv;
    ASSERT_FALSE(gespeichert(QStringLiteral("RJ"), 1, QDate(year, 1, 1)).has_value());
    // December alone: the year's other months are closed first, so the year is never stored from
    // missing months.
    ReportResult r = runReport(alsAgrclrv({"abschluss", QStringLiteral("12.%1").arg(year), "--archiv", archiv.path()}),
                               "kiwam\n", 600000);
    ASSERT_EQ(r.exitCode, 0) << r.out.toStdString() << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("Jahresstatistik %1 gespeichert").arg(year))) << r.out.toStdString();
    // One line per month (a month an earlier test closed says so in its line).
    EXPECT_EQ(r.out.count(QStringLiteral(".%1: ").arg(year)), 12) << r.out.toStdString();
    EXPECT_FALSE(r.out.contains(QStringLiteral("Fehler"))) << r.out.toStdString();
    EXPECT_TRUE(gespeichert(QStringLiteral("RJ"), 1, QDate(year, 1, 1)).has_value());
    // Every stored month is in the year's report: the foreign-water share is no longer 0.
    const auto anteil = QRegularExpression(QStringLiteral("Fremdwasseranteil +(\\d+,\\d) %")).match(r.out);
    ASSERT_TRUE(anteil.hasMatch()) << r.out.toStdString();
    EXPECT_GT(anteil.captured(1).replace(QLatin1Char(','), QLatin1Char('.')).toDouble(), 0.0) << r.out.toStdString();

    const QDir d(archiv.filePath(QStringLiteral("Musterstadt/%1").arg(year)));
    const QString pdf = d.filePath(QStringLiteral("Jahresbericht_%1.pdf").arg(year));
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty()) {
        ADD_FAILURE() << "pdftotext is not installed: the archived annual report cannot be read";
    } else {
        const pdftext::Document doc = pdftext::read(pdf);
        ASSERT_TRUE(doc.ok);
        EXPECT_NE(doc.find(QStringLiteral("%1").arg(year), 1), nullptr);
    }
    // The monthly table holds a column for each of the twelve months.
    const QStringList zeilen = QString::fromLatin1(lies(d.filePath(QStringLiteral("Monatstabelle_%1.TXT").arg(year))))
                                   .split(QStringLiteral("\r\n"));
    ASSERT_GT(zeilen.size(), 9);
    const QStringList fremdwasser = zeilen[9].split(QLatin1Char('\t')); // variable 9, the foreign-water share
    ASSERT_GE(fremdwasser.size(), 14) << zeilen[9].toStdString();
    for (int monat = 1; monat <= 12; ++monat)
        EXPECT_FALSE(fremdwasser[monat + 1].isEmpty()) << "Monat " << monat << ": " << zeilen[9].toStdString();
    // A spreadsheet that cannot be written whole leaves the archived one as it was.
    {
        const QString xlsx = d.filePath(QStringLiteral("Jahresbericht_%1.xlsx").arg(year));
        const QByteArray vorher = lies(xlsx);
        // The environment variable makes the report program fail while flushing the xlsx file. It
        // is unset right away so later runs are not affected. --neu forces the year to be closed
        // again, the run must exit with 1, and the archived xlsx must keep its bytes.
        qputenv("TAROLOG_SCHREIBFEHLER", "flush:xlsx");
        r = runReport(alsAgrclrv({"abschluss", QStringLiteral("12.%1").arg(year), "--neu", "--archiv", archiv.path()}),
                      "kiwam\n", 600000);
        qunsetenv("TAROLOG_SCHREIBFEHLER");
        EXPECT_EQ(r.exitCode, 1) << r.out.toStdString() << r.err.toStdString();
        EXPECT_TRUE(r.out.contains(QStringLiteral("Musterstadt %1: Fehler").arg(year))) << r.out.toStdString();
        EXPECT_EQ(lies(xlsx), vorher);
        // The earlier annual report is kept under the ".v1.pdf" name when the year is closed anew.
        EXPECT_TRUE(QFile::exists(d.filePath(QStringLiteral("Jahresbericht_%1.v1.pdf").arg(year))));
    }
    for (const QString& sheet : {d.filePath(QStringLiteral("Jahresbericht_%1.xls").arg(year)),
                                 d.filePath(QStringLiteral("Jahresbericht_%1.xlsx").arg(year))}) {
        SCOPED_TRACE(sheet.toStdString());
        QString why;
        const auto csv = libreOfficeCsv(sheet, why);
        // GTEST_SKIP only on a missing LibreOffice, which also ends the loop. Any other conversion
        // failure fails the test.
        if (!csv && why.contains(QStringLiteral("not installed")))
            GTEST_SKIP() << why.toStdString();
        ASSERT_TRUE(csv.has_value()) << why.toStdString();
        EXPECT_TRUE(csv->contains(QStringLiteral("Musterstadt")) || csv->contains(QString::number(year)))
            << csv->left(400).toStdString();
    }
}

TEST_F(ReportAbschluss, CheckListsWhatTheMonthLacksAndTheClosingKeepsTheList)
{
    const QDate m = monat(5);
    QTemporaryDir dir;
    // Two days without a weather key, three without the daily inflow.
    QString csv = QStringLiteral("Datum;1;61\r\n");
    for (int day : {3, 4})
        csv += QStringLiteral("%1;;%2\r\n").arg(QDate(m.year(), m.month(), day).toString(QStringLiteral("dd.MM.yyyy"))).arg(5000);
    for (int day : {10, 11, 12})
        csv += QStringLiteral("%1;1;\r\n").arg(QDate(m.year(), m.month(), day).toString(QStringLiteral("dd.MM.yyyy")));
    importiere(1, csv, dir);

    // --pruefen runs without a log-on and only reports; the month must stay unstored.
    ReportResult r = runReport(at({"abschluss", mmjjjj(m), "--pruefen"}));
    ASSERT_EQ(r.exitCode, 0) << r.out.toStdString() << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("3 Tage ohne Zulaufmenge"))) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("2 Tage ohne Wetterschlüssel"))) << r.out.toStdString();
    const QString tage = QStringLiteral("Tage ohne Wetterschlüssel: %1, %2")
                             .arg(QDate(m.year(), m.month(), 3).toString(QStringLiteral("dd.MM.yyyy")),
                                  QDate(m.year(), m.month(), 4).toString(QStringLiteral("dd.MM.yyyy")));
    EXPECT_TRUE(r.out.contains(tage)) << r.out.toStdString();
    EXPECT_FALSE(gespeichert(QStringLiteral("RM"), 1, m).has_value());

    // The plant decides: the month is closed all the same, with the list in its line and archive.
    QTemporaryDir archiv;
    // The closing does not refuse a month with gaps: it stores the month and repeats the count in
    // its line.
    r = runReport(alsAgrclrv({"abschluss", mmjjjj(m), "--archiv", archiv.path()}), "kiwam\n");
    ASSERT_EQ(r.exitCode, 0) << r.out.toStdString() << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("abgeschlossen"))) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("3 Tage ohne Zulaufmenge"))) << r.out.toStdString();
    EXPECT_TRUE(gespeichert(QStringLiteral("RM"), 1, m).has_value());
    // Windows-1252 like every file the programs write.
    const QString luecken = cp1252::decode(lies(archiv.filePath(QStringLiteral("Musterstadt/%1/Luecken.txt").arg(m.year()))));
    EXPECT_TRUE(luecken.contains(tage)) << luecken.toStdString();
}

TEST_F(ReportAbschluss, FailuresStopOnlyTheirPlantAndTheExitCodeSaysSo)
{
    const QDate m = monat(7);
    QTemporaryDir archiv;
    // Where the pumping station's folder belongs there is a file: its archive cannot be written.
    {
        // A file takes the name the pumping station's folder needs, so only that plant's archive
        // fails.
        QFile f(archiv.filePath(QStringLiteral("Pumpwerk Nord")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    // The whole run exits with 1, while the other plant is still closed and stored.
    ReportResult r = runReport(alsAgrclrv({"abschluss", mmjjjj(m), "--alle-anlagen", "--archiv", archiv.path()}), "kiwam\n");
    EXPECT_EQ(r.exitCode, 1) << r.out.toStdString() << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("Musterstadt %1: abgeschlossen").arg(mmjjjj(m)))) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("Pumpwerk Nord %1: Fehler").arg(mmjjjj(m)))) << r.out.toStdString();
    EXPECT_TRUE(gespeichert(QStringLiteral("RM"), 1, m).has_value());

    const QDate n = monat(8);
    struct Case {
        const char* name;
        QStringList args;
        QByteArray stdinText;
        int exitCode;
        QString inOutput;
    };
    // Missing rights give exit code 1. Usage errors, a running month and an unreachable server
    // give 2. "--warten 0" keeps the no-server case from waiting. None of these runs may store
    // month n.
    const QList<Case> cases = {
        {"no log-on", at({"abschluss", mmjjjj(n)}), {}, 1, QStringLiteral("keine ausreichenden Rechte")},
        {"user below the right", at({"--user", "niedrig", "abschluss", mmjjjj(n)}), "pw123456\n", 1,
         QStringLiteral("keine ausreichenden Rechte")},
        {"running month", at({"abschluss", mmjjjj(monat(0))}), {}, 2, QStringLiteral("läuft noch; abschließen lässt er sich ab dem")},
        {"junk month", at({"abschluss", "März"}), {}, 2, QStringLiteral("erwartet: MM.JJJJ")},
        {"since after the month", at({"abschluss", mmjjjj(n), "--seit", mmjjjj(monat(1))}), {}, 2,
         QStringLiteral("liegt nach dem Monat")},
        {"no server", {"--port", QString::number(ServerProcess::freePort()), "abschluss", "--warten", "0"}, {}, 2,
         QStringLiteral("antwortet nicht")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        r = runReport(c.args, c.stdinText);
        EXPECT_EQ(r.exitCode, c.exitCode) << r.out.toStdString() << r.err.toStdString();
        EXPECT_TRUE((r.out + r.err).contains(c.inOutput)) << r.out.toStdString() << r.err.toStdString();
    }
    EXPECT_FALSE(gespeichert(QStringLiteral("RM"), 1, n).has_value());
}

TEST_F(ReportAbschluss, AFileThatCannotBeWrittenWholeKeepsTheOldOneAndTheRunFails)
{
    const QDate m = monat(3);
    QTemporaryDir archiv;
    ReportResult r = runReport(alsAgrclrv({"abschluss", mmjjjj(m), "--archiv", archiv.path()}), "kiwam\n");
    ASSERT_EQ(r.exitCode, 0) << r.out.toStdString() << r.err.toStdString();
    const QDir d(archiv.filePath(QStringLiteral("Musterstadt/%1").arg(m.year())));
    const QString pdf = QStringLiteral("Monatsbericht_%1_%2.pdf").arg(m.year()).arg(m.month(), 2, 10, QLatin1Char('0'));
    struct Case {
        QString file;
        QByteArray fault; // the step that fails, and which file
    };
    // Each case makes one step fail: flushing of one of three files, or closing of the monthly
    // report. A forced re-closing must then exit with 1, name the file, keep its old bytes and
    // leave no hidden ".*.tmp" file behind.
    const QList<Case> cases = {
        {QStringLiteral("Monatstabelle_%1.TXT").arg(m.year()), "flush:Monatstabelle"},
        {QStringLiteral("Luecken.txt"), "flush:Luecken"},
        {pdf, "flush:Monatsbericht"},
        {pdf, "close:Monatsbericht"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault.toStdString());
        const QByteArray vorher = lies(d.filePath(c.file));
        ASSERT_FALSE(vorher.isEmpty());
        qputenv("TAROLOG_SCHREIBFEHLER", c.fault);
        r = runReport(alsAgrclrv({"abschluss", mmjjjj(m), "--neu", "--archiv", archiv.path()}), "kiwam\n");
        qunsetenv("TAROLOG_SCHREIBFEHLER");
        EXPECT_EQ(r.exitCode, 1) << r.out.toStdString() << r.err.toStdString();
        EXPECT_TRUE(r.out.contains(QStringLiteral("Musterstadt %1: Fehler").arg(mmjjjj(m)))) << r.out.toStdString();
        EXPECT_TRUE((r.out + r.err).contains(c.file)) << r.out.toStdString() << r.err.toStdString();
        EXPECT_EQ(lies(d.filePath(c.file)), vorher);
        EXPECT_TRUE(d.entryList({QStringLiteral(".*.tmp")}, QDir::Files | QDir::Hidden).isEmpty());
    }
}

TEST_F(ReportAbschluss, ARunCompletesWhatTheArchiveLacks)
{
    const QDate m = monat(6);
    QTemporaryDir archiv;
    ReportResult r = runReport(alsAgrclrv({"abschluss", mmjjjj(m), "--archiv", archiv.path()}), "kiwam\n");
    ASSERT_EQ(r.exitCode, 0) << r.out.toStdString() << r.err.toStdString();
    const QDir d(archiv.filePath(QStringLiteral("Musterstadt/%1").arg(m.year())));
    const QString tabelle = d.filePath(QStringLiteral("Monatstabelle_%1.TXT").arg(m.year()));
    const QString luecken = d.filePath(QStringLiteral("Luecken.txt"));
    const QString pdf = d.filePath(QStringLiteral("Monatsbericht_%1_%2.pdf").arg(m.year()).arg(m.month(), 2, 10, QLatin1Char('0')));
    const QByteArray tabelleGanz = lies(tabelle), pdfGanz = lies(pdf);
    const QByteArray kopf = "Monat " + mmjjjj(m).toLatin1();
    const auto schreibe = [](const QString& path, const QByteArray& bytes) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    };
    // Blanks cell month+1 in every row, which is the closed month's column (month 6 empties cell
    // 7). Rows with too few cells stay as they are.
    const auto ohneSpalte = [&] {
        QList<QByteArray> zeilen = tabelleGanz.split('\n');
        for (QByteArray& z : zeilen) {
            QList<QByteArray> zellen = z.split('\t');
            if (zellen.size() > m.month() + 1)
                zellen[m.month() + 1] = QByteArray();
            z = zellen.join('\t');
        }
        return zeilen.join('\n');
    };
    struct Case {
        const char* name;
        std::function<void()> beschaedigen;
    };
    // Each damage is followed by a plain run without --neu. That run must rebuild from the stored
    // month, count one archive file, restore the table's exact bytes, put the month's header back
    // into the gap list, and leave a PDF that starts with "%PDF-" and has "%%EOF" in its last 1024
    // bytes.
    const QList<Case> cases = {
        {"empty year table", [&] { schreibe(tabelle, {}); }},
        {"month's column missing", [&] { schreibe(tabelle, ohneSpalte()); }},
        {"gap list without the month", [&] { schreibe(luecken, "Monat 01.1999\r\nKeine Lücken.\r\n\r\n"); }},
        {"report cut off", [&] { schreibe(pdf, pdfGanz.left(pdfGanz.size() / 2)); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.beschaedigen();
        r = runReport(alsAgrclrv({"abschluss", mmjjjj(m), "--archiv", archiv.path()}), "kiwam\n");
        EXPECT_EQ(r.exitCode, 0) << r.out.toStdString() << r.err.toStdString();
        EXPECT_TRUE(r.out.contains(QStringLiteral("abgeschlossen (gespeicherter Monatsbericht, 1 Datei im Archiv)")))
            << r.out.toStdString();
        EXPECT_EQ(lies(tabelle), tabelleGanz);
        EXPECT_TRUE(lies(luecken).contains(kopf));
        EXPECT_TRUE(lies(pdf).startsWith("%PDF-") && lies(pdf).right(1024).contains("%%EOF"));
    }
    // Once everything is whole, the next run changes nothing.
    r = runReport(alsAgrclrv({"abschluss", mmjjjj(m), "--archiv", archiv.path()}), "kiwam\n");
    EXPECT_TRUE(r.out.contains(QStringLiteral("bereits abgeschlossen, nichts geändert."))) << r.out.toStdString();
}

TEST_F(ReportAbschluss, ADayChangedAfterClosingIsNamedAndNeuKeepsTheReportTheAuthorityGot)
{
    const QDate m = monat(4);
    QTemporaryDir archiv, dir;
    ReportResult r = runReport(alsAgrclrv({"abschluss", mmjjjj(m), "--archiv", archiv.path()}), "kiwam\n");
    ASSERT_EQ(r.exitCode, 0) << r.out.toStdString() << r.err.toStdString();
    const QString pdf = archiv.filePath(QStringLiteral("Musterstadt/%1/Monatsbericht_%1_%2.pdf").arg(m.year()).arg(m.month(), 2, 10, QLatin1Char('0')));
    const QByteArray eingereicht = lies(pdf);
    const auto stored = gespeichert(QStringLiteral("RM"), 1, m);
    ASSERT_TRUE(stored.has_value());

    const QDate tag(m.year(), m.month(), 5);
    // After closing, day 5's column 34 is imported as 398. The expected line names the day as
    // "dd.MM." followed by the variable.
    importiere(1, QStringLiteral("Datum;34\r\n%1;398\r\n").arg(tag.toString(QStringLiteral("dd.MM.yyyy"))), dir);
    const QString benannt = QStringLiteral("Musterstadt %1: nach dem Abschluss geändert: %2 BSB5 Zulauf ")
                                .arg(mmjjjj(m), tag.toString(QStringLiteral("dd.MM.")));
    // Named by the closing and by the check; the stored month and the archive stay as they are.
    for (const QStringList& args : {QStringList{"abschluss", mmjjjj(m), "--archiv", archiv.path()},
                                    QStringList{"abschluss", mmjjjj(m), "--pruefen", "--archiv", archiv.path()}}) {
        SCOPED_TRACE(args.join(' ').toStdString());
        r = runReport(alsAgrclrv(args), "kiwam\n");
        // Both the closing and the check exit with 3 when a closed month was changed. Each must
        // name the day, show the new value, and leave the stored month and the archived PDF as
        // they were.
        EXPECT_EQ(r.exitCode, 3) << r.out.toStdString() << r.err.toStdString();
        EXPECT_TRUE(r.out.contains(benannt)) << r.out.toStdString();
        EXPECT_TRUE(r.out.contains(QStringLiteral(" → 398"))) << r.out.toStdString();
        EXPECT_TRUE(r.out.contains(QStringLiteral(" – gespeicherter Bericht weicht ab, mit --neu neu abschließen")))
            << r.out.toStdString();
        EXPECT_EQ(gespeichert(QStringLiteral("RM"), 1, m), stored);
        EXPECT_EQ(lies(pdf), eingereicht);
    }

    // --neu stores the month anew and writes a new PDF. The report first archived is kept as
    // ".v1.pdf", and the next plain run changes nothing.
    r = runReport(alsAgrclrv({"abschluss", mmjjjj(m), "--neu", "--archiv", archiv.path()}), "kiwam\n");
    EXPECT_EQ(r.exitCode, 0) << r.out.toStdString() << r.err.toStdString();
    EXPECT_NE(gespeichert(QStringLiteral("RM"), 1, m), stored);
    EXPECT_EQ(lies(QString(pdf).replace(QStringLiteral(".pdf"), QStringLiteral(".v1.pdf"))), eingereicht);
    EXPECT_NE(lies(pdf), eingereicht);
    r = runReport(alsAgrclrv({"abschluss", mmjjjj(m), "--archiv", archiv.path()}), "kiwam\n");
    EXPECT_EQ(r.exitCode, 0) << r.out.toStdString() << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("bereits abgeschlossen, nichts geändert."))) << r.out.toStdString();
}

TEST(AbschlussServerstart, AClosingStartedBeforeItsServerWaitsForIt)
{
    // The server is started and stopped so its port is known and nothing listens on it. The report
    // program is started against that port.
    ServerProcess server;
    ASSERT_TRUE(server.start()) << server.log().toStdString();
    ASSERT_TRUE(server.stop());
    QProcess p;
    p.start(reportBinary(), {QStringLiteral("--server"), QStringLiteral("127.0.0.1"), QStringLiteral("--port"),
                             QString::number(server.port()), QStringLiteral("abschluss"), QStringLiteral("--pruefen")});
    ASSERT_TRUE(p.waitForStarted());
    // Three seconds later the program must still be running, that is, still waiting. The server
    // then comes back on the same port.
    QThread::sleep(3);
    ASSERT_EQ(p.state(), QProcess::Running) << "gave up before the server came";
    ASSERT_TRUE(server.restart()) << server.log().toStdString();
    ASSERT_TRUE(p.waitForFinished(120000));
    const QString out = QString::fromUtf8(p.readAllStandardOutput()), err = QString::fromUtf8(p.readAllStandardError());
    EXPECT_EQ(p.exitCode(), 0) << out.toStdString() << err.toStdString();
    EXPECT_TRUE(out.startsWith(QStringLiteral("Musterstadt "))) << out.toStdString();
    // The run ends with exit code 0, starts its output with the first plant's line, and states on
    // stderr that it waits up to 60 seconds.
    EXPECT_TRUE(err.contains(QStringLiteral("es wird bis zu 60 s gewartet"))) << err.toStdString();
}

TEST(MonatLaeuftNoch, OnlyAMonthThatIsNotOverGetsTheSentence)
{
    // The fixed day lies in December. December of that year is running, and the following January
    // has not begun: each gets the sentence with the first day it can be closed. November and the
    // previous year's December are over and give an empty string.
    const QDate heute(2026, 12, 13);
    struct Case {
        int month, year;
        QString text;
    } cases[] = {
        {12, 2026, QStringLiteral("Der Monat Dezember 2026 läuft noch.\r\nDer Monatsbericht kann ab dem 01.01.2027 erstellt werden.")},
        {1, 2027, QStringLiteral("Der Monat Januar 2027 hat noch nicht begonnen.\r\nDer Monatsbericht kann ab dem 01.02.2027 "
                                 "erstellt werden.")},
        {11, 2026, QString()},
        {12, 2025, QString()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(monatLaeuftNoch(c.month, c.year, heute), c.text) << c.month << "." << c.year;
    // On the first of a month the previous one is over.
    EXPECT_EQ(monatLaeuftNoch(12, 2026, QDate(2027, 1, 1)), QString());
}
