// "online": the online self-monitoring table of one year — the plant's table from the server (or
// a new one from the template), the month columns filled from the stored monthly results through
// the binding, then the upload file and the spreadsheet copy.
#include "app/report/cli.h"

#include "output/excel.h"
#include "model/workdir.h"
#include "regulatory/eigenueberwachung.h"

#include <QFile>

namespace {

// Reads the options and the year, loads the year's table, fills its month columns, optionally
// stores table and binding on the server, writes the requested files and prints the grid. Bad
// arguments give Aufruffehler; any failure to read, fill, store or write gives Fehlgeschlagen.
int online(const report::CommonOptions& opt, QStringList args)
{
    // Both takeValue calls report into the same error, which is checked only once, after both.
    QString error;
    const auto upload = report::takeValue(args, QStringLiteral("--upload"), error);
    const auto xls = report::takeValue(args, QStringLiteral("--xls"), error);
    if (!error.isEmpty()) {
        report::fehler(error);
        return report::Aufruffehler;
    }
    const bool ueberschreiben = report::takeFlag(args, QStringLiteral("--overwrite"));
    const bool store = report::takeFlag(args, QStringLiteral("--store"));
    bool ok = false;
    // Exactly one positional argument may remain once the options are taken off. With none or with
    // two (e.g. "2023 2024"), ok stays false and the year check below rejects the call.
    const int jahr = args.size() == 1 ? args[0].toInt(&ok) : 0;
    if (!ok || jahr < 1998 || jahr > 2050) {
        report::fehler(QStringLiteral("Jahr fehlt oder ist ungültig (1998 … 2050): tarolog-report online JJJJ"));
        return report::Aufruffehler;
    }
    report::Session s(opt);
    if (const int rc = s.openOrReport(); rc != report::Fertig)
        return rc;
    Prompt& prompt = s.prompt();
    ServerLink& link = s.link();
    const eigenueb::Dateinamen namen = eigenueb::dateinamen(s.serverIni());
    const QString tabelle = namen.tabelle(jahr);

    EigenTabelle t;
    const Dateiergebnis geholt = eigenueb::holen(link, tabelle, link.plant());
    // holen has three outcomes: fetched (load the server's table), failed for another reason
    // (stop), or missing (build a new table from the template).
    if (geholt.ok) {
        if (!eigenueb::tabelleLaden(t, ServerLink::localPath(tabelle), QLatin1Char('\t'), prompt))
            return report::Fehlgeschlagen;
    } else if (!geholt.fehlt) {
        // A table made afresh from the template would replace the server's when stored.
        report::fehler(QStringLiteral("Datei für %1 konnte nicht gelesen werden: %2").arg(jahr).arg(geholt.grund));
        return report::Fehlgeschlagen;
    } else {
        prompt.message(QStringLiteral("Datei für %1 ist noch nicht vorhanden !").arg(jahr));
        const QString vorlage = QString::fromLatin1(eigenueb::kVorlage);
        // The template is fetched under "@_ANL0" rather than under the plant.
        if (!eigenueb::holen(link, vorlage, QStringLiteral("@_ANL0")).ok) {
            report::fehler(QStringLiteral("Die Vorlage %1 ist auf dem Server nicht vorhanden.").arg(vorlage));
            return report::Fehlgeschlagen;
        }
        if (!eigenueb::tabelleLaden(t, ServerLink::localPath(vorlage), QLatin1Char('\t'), prompt))
            return report::Fehlgeschlagen;
        prompt.message(QStringLiteral("Neue Datei für %1 erzeugt.").arg(jahr));
        // Marking the new table as changed lets --store send it even when no month gets inserted.
        t.geaendert = true;
    }
    // A missing binding file is accepted; only other read failures stop the run.
    if (const Dateiergebnis b = eigenueb::holen(link, namen.bindung, link.plant()); !b.ok && !b.fehlt) {
        report::fehler(QStringLiteral("Datei %1 konnte nicht gelesen werden: %2").arg(namen.bindung, b.grund));
        return report::Fehlgeschlagen;
    }
    eigenueb::bindungLaden(t, ServerLink::localPath(namen.bindung), prompt);

    const QDate heute = QDate::currentDate();
    // Gives the number of months to fill. A past year gets all 12, the current year gets months up
    // to the current one, and a future year gets none. E.g. run in March 2025, year 2024 gives 12
    // and year 2025 gives 3.
    const int bis = jahr < heute.year() ? 12 : jahr == heute.year() ? heute.month() : 0;
    for (int m = 1; m <= bis; ++m) {
        QString grund;
        // Each month goes through monatEinfuegen with the --overwrite choice; only OhneVariablen
        // ends the run.
        switch (eigenueb::monatEinfuegen(s, t, jahr, m, ueberschreiben, grund)) {
        case eigenueb::Einfuegung::Eingefuegt:
            report::ausgabe(QStringLiteral("Monat %1/%2 eingefügt.").arg(m).arg(jahr));
            break;
        case eigenueb::Einfuegung::Unveraendert:
            break;
        case eigenueb::Einfuegung::KeinBericht:
            report::ausgabe(grund);
            break;
        case eigenueb::Einfuegung::OhneVariablen:
            // Cells from the defaults would be values the plant never set.
            report::fehler(grund);
            return report::Fehlgeschlagen;
        }
    }

    // Only a changed table is stored. The local files are written first, then the table is sent,
    // and the binding only if the table was sent.
    if (store && t.geaendert) {
        if (!eigenueb::speichern(t, ServerLink::localPath(tabelle), ServerLink::localPath(namen.bindung), prompt))
            return report::Fehlgeschlagen;
        Dateiergebnis gesendet = eigenueb::senden(link, tabelle);
        if (gesendet.ok)
            gesendet = eigenueb::senden(link, namen.bindung);
        if (!gesendet.ok) {
            report::fehler(QStringLiteral("Tabelle und Bindung konnten nicht auf dem Server gespeichert werden: %1").arg(gesendet.grund));
            return report::Fehlgeschlagen;
        }
        report::ausgabe(QStringLiteral("Tabelle %1 gespeichert.").arg(tabelle));
    }
    // alles gathers the results with &=, so --xls is still written when --upload fails.
    bool alles = true;
    if (upload)
        alles &= eigenueb::hochladeDateiSchreiben(t, *upload, prompt);
    if (xls)
        alles &= Grid_nach_XLS(t.grid, *xls, prompt);
    // Row 0 is printed with the header "Bezeichnung". Other rows appear only when column 15 holds
    // a label, which becomes the first field, followed by columns 0 to 11.
    for (int r = 0; r < t.grid.rowCount(); ++r) {
        if (t.grid.cell(r, 15).isEmpty() && r > 0)
            continue;
        QStringList z;
        for (int c = 0; c < 12; ++c)
            z << t.grid.cell(r, c);
        report::ausgabe(QStringLiteral("%1\t%2").arg(r == 0 ? QStringLiteral("Bezeichnung") : t.grid.cell(r, 15),
                                                     z.join(QLatin1Char('\t'))));
    }
    // The grid is printed whatever happened to the output files; their failures only change the
    // exit code.
    return alles ? report::Fertig : report::Fehlgeschlagen;
}

} // namespace

TAROLOG_SUBCOMMAND(QStringLiteral("online"),
                   QStringLiteral("online JJJJ [--upload DATEI] [--xls DATEI] [--overwrite] [--store]\n"
                                  "Eigenüberwachung Online: die Jahrestabelle der Anlage (oder eine neue aus der "
                                  "Vorlage), Monatsspalten aus den gespeicherten Monatsberichten\n"
                                  "--upload DATEI  die Datei zum Hochladen (mit Semikolon getrennt) schreiben\n"
                                  "--xls DATEI     die Tabelle als MS-Excel-Datei schreiben\n"
                                  "--overwrite     vorhandene Monatswerte überschreiben\n"
                                  "--store         Tabelle und Bindung auf dem Server speichern (braucht --user)"),
                   online);
