// The headless report program's common part: options, connection, plant, log-on and exit codes,
// driven against the real data server.
#include "support/refusing_proxy.h"
#include "support/report_process.h"
#include "support/server_process.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// The fixture adds nothing to ReportTest; runReport, runReportServed, at and srv all come from
// that base.
class TarologReport : public ReportTest {};

// Each row is a complete run: the arguments, the text fed to standard input, the expected exit
// code, and one fragment for each output stream, where an empty fragment means that stream is not
// checked.
struct Case {
    const char* name;
    QStringList args;
    // This is the answer to the password prompt for --user runs: "kiwam\n" logs on and "falsch\n"
    // is refused. It is left empty when no user is given.
    QByteArray stdinText;
    int exitCode;
    QString inOut; // must occur in stdout
    QString inErr; // must occur in stderr
};

// The table sorts the exit codes into groups: 0 for success, 1 for a refusal at run time such as a
// wrong password, and 2 for bad options, unknown plants or a server that does not answer.
TEST_F(TarologReport, CommonOptionsAndExitCodes)
{
    // Two cases, "port not a number" and "no server", skip at() and pass their own --port. "No
    // server" uses a free port where nothing listens. Plant 7 is in range but unknown to the
    // server, while 21 fails the range check, and each has its own message.
    const QList<Case> cases = {
        {"default plant", at({"info"}), {}, 0, QStringLiteral("Anlage 1: Musterstadt *"), {}},
        {"second plant", at({"--plant", "2", "info"}), {}, 0, QStringLiteral("Anlage 2: Pumpwerk Nord *"), {}},
        {"logged on", at({"--user", "agrclrv", "info"}), "kiwam\n", 0, QStringLiteral("Benutzer: AGRCLRV"), {}},
        {"wrong password", at({"--user", "agrclrv", "info"}), "falsch\n", 1, {}, QStringLiteral("Falsches Kennwort !")},
        {"plant the server lacks", at({"--plant", "7", "info"}), {}, 2, {}, QStringLiteral("Die Anlage 7 gibt es")},
        {"plant out of range", at({"--plant", "21", "info"}), {}, 2, {}, QStringLiteral("Ungültige Anlage")},
        {"port not a number", {"--port", "x", "info"}, {}, 2, {}, QStringLiteral("Ungültiger Port")},
        {"option without value", at({"info", "--workdir"}), {}, 2, {}, QStringLiteral("braucht einen Wert")},
        {"unknown command", at({"gibtsnicht"}), {}, 2, {}, QStringLiteral("Unbekannter Befehl")},
        {"no command", at({}), {}, 2, {}, QStringLiteral("Kein Befehl")},
        {"no server", {"--port", QString::number(ServerProcess::freePort()), "info"}, {}, 2, {},
         QStringLiteral("antwortet nicht")},
    };
    for (const Case& c : cases) {
        // SCOPED_TRACE puts the case name on every failure inside this iteration, so a failing row
        // can be found in the table.
        SCOPED_TRACE(c.name);
        const ReportResult r = runReport(c.args, c.stdinText);
        EXPECT_EQ(r.exitCode, c.exitCode) << r.err.toStdString();
        if (!c.inOut.isEmpty())
            EXPECT_TRUE(r.out.contains(c.inOut)) << r.out.toStdString();
        if (!c.inErr.isEmpty())
            EXPECT_TRUE(r.err.contains(c.inErr)) << r.err.toStdString();
    }
}

// --help is passed alone, without at(), and must still exit with 0.
TEST_F(TarologReport, HelpListsEverySubcommandInGerman)
{
    const ReportResult r = runReport({QStringLiteral("--help")});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_TRUE(r.out.contains(QStringLiteral("Optionen für alle Befehle")));
    // The two leading spaces match the indented entry in the command list, not some other use of
    // the word "info" in the text.
    EXPECT_TRUE(r.out.contains(QStringLiteral("  info")));
}

TEST_F(TarologReport, GivenWorkdirReceivesThePlantFiles)
{
    // A fresh empty directory proves that the run itself created the plant files. It is removed
    // when the test ends.
    QTemporaryDir dir;
    const ReportResult r = runReport(at({QStringLiteral("--workdir"), dir.path(), QStringLiteral("info")}));
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("XNAM32.VMR"))));
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("LIMITS.INI"))));
}

// A run from cron or ssh has no XDG_RUNTIME_DIR; stderr then still carries only the program's
// own lines, not Qt's complaint about the missing directory.
TEST_F(TarologReport, QuietWithoutRuntimeDirectory)
{
    // The old value is saved so it can be restored at the end. Only EXPECT macros follow, so the
    // restore always runs; a variable that was unset before stays unset.
    const QByteArray alt = qgetenv("XDG_RUNTIME_DIR");
    qunsetenv("XDG_RUNTIME_DIR");
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("t.pdf"));
    // Despite the name, this is three days back, not today. statistik is run from that day to the
    // same day.
    const QString heute = QDate::currentDate().addDays(-3).toString(QStringLiteral("dd.MM.yyyy"));
    // Both a plain info run and a run that writes a PDF must keep stderr free of the
    // runtime-directory complaint.
    const QList<QStringList> runs = {at({QStringLiteral("info")}),
                                     at({QStringLiteral("statistik"), heute, heute, QStringLiteral("--pdf"), pdf})};
    for (const QStringList& args : runs) {
        const ReportResult r = runReport(args);
        EXPECT_EQ(r.exitCode, 0) << args.join(' ').toStdString() << "\n" << r.err.toStdString();
        EXPECT_FALSE(r.err.contains(QStringLiteral("QStandardPaths"))) << r.err.toStdString();
        EXPECT_FALSE(r.err.contains(QStringLiteral("XDG_RUNTIME_DIR"))) << r.err.toStdString();
    }
    if (!alt.isEmpty())
        qputenv("XDG_RUNTIME_DIR", alt);
}

// A file the server could not hand out is not a file that is missing: computing from presets
// instead would report values the plant never set, and storing would replace the server's file.
TEST_F(TarologReport, AFetchTheServerRefusesEndsTheRunAndStoresNothing)
{
    // jahr is last year and monat is two months back, given as MM.yyyy.
    const QString jahr = QString::number(QDate::currentDate().year() - 1);
    const QString monat = QDate::currentDate().addMonths(-2).toString(QStringLiteral("MM.yyyy"));
    // The proxy answers with this reason, and every expected stderr line ends with it. That shows
    // the server's reason reaches the user unchanged.
    const QString grund = QStringLiteral("Datei gesperrt (Test)");
    struct Fall {
        const char* name;
        QString refused;
        QStringList args; // after the port
        QString inErr;
    };
    // TAROLOG_VARIABLE.VMR is refused once for online and once for abschluss, because both
    // commands read it. "ARCHIV" is a placeholder that is replaced by a fresh directory for each
    // case.
    const QList<Fall> faelle = {
        {"EKVO mapping", QStringLiteral("EKVO_Hessen.VMR"), {"ekvo", jahr},
         QStringLiteral("Die EKVO-Konfiguration konnte nicht vom Server gelesen werden: ") + grund},
        {"online table", QStringLiteral("EigUebOnline%1.TXT").arg(jahr), {"--user", "agrclrv", "online", jahr, "--store"},
         QStringLiteral("Datei für %1 konnte nicht gelesen werden: %2").arg(jahr, grund)},
        {"online binding", QStringLiteral("EIGENUEB_BINDUNG.VMR"), {"--user", "agrclrv", "online", jahr, "--store"},
         QStringLiteral("Datei EIGENUEB_BINDUNG.VMR konnte nicht gelesen werden: ") + grund},
        {"internal variables of the online table", QStringLiteral("TAROLOG_VARIABLE.VMR"),
         {"--user", "agrclrv", "online", jahr, "--store"},
         QStringLiteral("Die internen Variablen konnten nicht gelesen werden: ") + grund},
        {"internal variables of the month-end closing", QStringLiteral("TAROLOG_VARIABLE.VMR"),
         {"--user", "agrclrv", "abschluss", monat, "--archiv", "ARCHIV"},
         QStringLiteral("Die internen Variablen konnten nicht gelesen werden: ") + grund},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.name);
        QTemporaryDir archiv;
        QStringList args = f.args;
        args.replaceInStrings(QStringLiteral("ARCHIV"), archiv.path());
        // The proxy stands between the program and the real server. It refuses only the named file
        // with the reason grund, and it records every request and counts the refusals.
        RefusingProxy proxy(srv->port(), {f.refused}, grund);
        // The proxy's port replaces at(), so every request goes through the proxy.
        const ReportResult r =
            runReportServed(QStringList{QStringLiteral("--port"), QString::number(proxy.port())} + args, "kiwam\n");
        // At least one refusal proves that the named file was really requested. Without that, the
        // failure could have some other cause.
        EXPECT_GE(proxy.refusals, 1) << proxy.requests.join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(r.exitCode, 1) << r.out.toStdString() << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(f.inErr)) << r.err.toStdString();
        // None of these request prefixes may appear. They are treated as the requests that write,
        // so the run must not have changed anything on the server.
        for (const QString& anfrage : proxy.requests)
            for (const char* schreibend : {"WX ", "WB ", "WM ", "WJ ", "DW ", "DZ ", "AL ", "AU "})
                EXPECT_FALSE(anfrage.startsWith(QLatin1String(schreibend))) << anfrage.toStdString();
        // Only abschluss writes into the archive folder. For the other cases this check is empty
        // by construction.
        EXPECT_TRUE(QDir(archiv.path()).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot));
    }
}

} // namespace
