// "ekvo": the Hessian annual self-monitoring grid of one year from the year's day records and the
// plant's parameter mapping, written as the window writes it.
#include "app/report/cli.h"

#include "output/excel.h"
#include "model/workdir.h"
#include "regulatory/ekvobericht.h"

#include <QFile>

namespace {

// Runs only with exactly one year argument and a readable mapping and year file. Otherwise it
// returns early: Aufruffehler for a bad call, Fehlgeschlagen for a server or file failure. After
// filling the grid it tries every requested output and then prints the grid, so one failed write
// still leaves the others written and the rows shown.
int ekvoBericht(const report::CommonOptions& opt, QStringList args)
{
    QString error;
    // The three options share one error string, which is checked once after all of them are taken,
    // so a fault in any of them stops the call.
    const auto xls = report::takeValue(args, QStringLiteral("--xls"), error);
    const auto txt = report::takeValue(args, QStringLiteral("--txt"), error);
    const auto xlsx = report::takeValue(args, QStringLiteral("--xlsx"), error);
    if (!error.isEmpty()) {
        report::fehler(error);
        return report::Aufruffehler;
    }
    bool ok = false;
    // Exactly one positional argument must remain and parse as a number. With none or two, ok
    // stays false: "ekvo 2024 x" is rejected just like "ekvo abc".
    const int jahr = args.size() == 1 ? args[0].toInt(&ok) : 0;
    if (!ok || jahr < 1900 || jahr > 2100) {
        report::fehler(QStringLiteral("Jahr fehlt oder ist ungültig: tarolog-report ekvo JJJJ"));
        return report::Aufruffehler;
    }
    report::Session s(opt);
    if (const int rc = s.openOrReport(); rc != report::Fertig)
        return rc;
    // The session is moved to 1 January of the report year before any of the year's inputs are
    // gathered.
    s.setWorkingDate(QDate(jahr, 1, 1));
    Prompt& prompt = s.prompt();
    ServerLink& link = s.link();

    const QStringList anlagen = link.plantList();
    // opt.plant counts from 1 into the server's plant list, so with three plants, --plant 2 picks
    // anlagen[1]. A value below 1 or beyond the list falls back to the session's own plant.
    EkvoEingaben e =
        ekvo::eingaben(s, jahr, opt.plant >= 1 && opt.plant <= anlagen.size() ? anlagen[opt.plant - 1] : s.plantId());
    const Dateiergebnis zuordnung = ekvo::holen(link);
    // Only a real read failure stops here. A mapping the server does not have gives a message and
    // the local file is still loaded below.
    if (!zuordnung.ok && !zuordnung.fehlt) {
        report::fehler(QStringLiteral("Die EKVO-Konfiguration konnte nicht vom Server gelesen werden: %1").arg(zuordnung.grund));
        return report::Fehlgeschlagen;
    }
    if (zuordnung.fehlt)
        prompt.message(ekvo::kOhneZuordnung);
    e.konfig = ekvo::laden(ServerLink::localPath(QString::fromLatin1(ekvo::kDatei)), prompt);
    if (!e.konfig)
        return report::Fehlgeschlagen;
    // A mapping naming parameters the catalogue no longer has still runs; the lines stay empty.
    for (const QString& f : ekvo::fehlendeIndizes(*e.konfig, s.katalog()))
        prompt.message(QStringLiteral("Parameter nicht im Katalog: %1").arg(f));

    // Only a negative code is a failure; zero or positive codes carry on to reading the year file.
    if (const int rc = ekvo::jahrHolen(s, jahr); rc < 0) {
        report::fehler(QStringLiteral("Monate_Lesen : Fehler = %1").arg(rc));
        return report::Fehlgeschlagen;
    }
    const EkvoJahr j = ekvo::jahrLesen(WorkDir::file(QStringLiteral("STATDAT.ZZZ")), jahr, prompt);
    if (!j.gelesen)
        return report::Fehlgeschlagen;

    const Grid g = ekvo::berichtFuellen(e, j);
    // alles starts true and is ANDed with each write, so it stays true when no output option is
    // given and turns false if any single write fails.
    bool alles = true;
    if (xls)
        alles &= Grid_nach_XLS(g, *xls, prompt);
    if (xlsx)
        alles &= Grid_nach_XLSX(g, *xlsx, prompt);
    if (txt)
        alles &= Grid_speichern_ab(g, *txt, QLatin1Char('\t'), 0, 0, prompt);
    report::ausgabe(QStringLiteral("Tage gelesen: %1, TW-Tage: %2").arg(j.tage).arg(j.twTage));
    // Each row is printed only up to its last non-empty cell, and rows with no content are
    // skipped. For example, cells "A", "", "B", "", "" print as "A\t\tB".
    for (int r = 0; r < g.rowCount(); ++r) {
        QStringList zellen;
        int letzte = -1;
        for (int c = 0; c < g.colCount(); ++c)
            if (!g.cell(r, c).isEmpty())
                letzte = c;
        for (int c = 0; c <= letzte; ++c)
            zellen << g.cell(r, c);
        if (letzte >= 0)
            report::ausgabe(zellen.join(QLatin1Char('\t')));
    }
    return alles ? report::Fertig : report::Fehlgeschlagen;
}

} // namespace

// Registers the subcommand name, its help text and the handler that the command line dispatches
// to.
TAROLOG_SUBCOMMAND(QStringLiteral("ekvo"),
                   QStringLiteral("ekvo JJJJ [--xls DATEI] [--txt DATEI] [--xlsx DATEI]\n"
                                  "Eigenkontrollbericht Hessen (Jahresübersicht nach EKVO) aus den Tageswerten "
                                  "des Jahres und der Zuordnung EKVO_Hessen.VMR\n"
                                  "--xls DATEI   als MS-Excel-Datei (BIFF) schreiben\n"
                                  "--txt DATEI   als Textdatei mit Tabulatoren schreiben\n"
                                  "--xlsx DATEI  als Office-Open-XML-Tabelle schreiben"),
                   ekvoBericht);
