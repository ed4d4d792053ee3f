// "export": the day values of the export selection over a period as VMR_EXP.TXT, .XLS or .xlsx,
// written by the same routine as the export dialog of the main window.
#include "app/report/cli.h"
#include "app/report/periode.h"
#include "export/textexport.h"

#include <QDir>

namespace {

// Parses files, selection and flags, then two dates. It checks the period against the logbook and
// picks the selection. Each target is written in turn, and the first failed write ends the run
// with Fehlgeschlagen.
int exportieren(const report::CommonOptions& opt, QStringList args)
{
    QString error;
    const std::optional<QString> txt = report::takeValue(args, QStringLiteral("--txt"), error);
    const std::optional<QString> xls = report::takeValue(args, QStringLiteral("--xls"), error);
    const std::optional<QString> xlsx = report::takeValue(args, QStringLiteral("--xlsx"), error);
    const std::optional<QString> auswahl = report::takeValue(args, QStringLiteral("--auswahl"), error);
    ExportOptionen o;
    // The three switches go straight into the options that are shared by every target written
    // below.
    o.parameterNamen = report::takeFlag(args, QStringLiteral("--namen"));
    o.mitDatum = report::takeFlag(args, QStringLiteral("--datum"));
    o.fehlendNull = report::takeFlag(args, QStringLiteral("--fehlend-null"));
    QList<QDate> daten;
    // The dates are read only if no option failed. Later code uses daten[0] as start and daten[1]
    // as end, so it depends on takeDaten filling both whenever error stays empty.
    if (error.isEmpty())
        report::takeDaten(args, 2, daten, error);
    // Anything left after options and dates is an error, so a third date or a misspelt switch does
    // not slip through.
    if (error.isEmpty() && !args.isEmpty())
        error = QStringLiteral("Unerwartete Argumente: %1").arg(args.join(QLatin1Char(' ')));
    if (!error.isEmpty()) {
        report::fehler(error);
        return report::Aufruffehler;
    }
    report::Session s(opt);
    if (const int rc = s.openOrReport(); rc != report::Fertig)
        return rc;
    // The two checks are short-circuited: the selection is chosen only when the period lies inside
    // the logbook, and either one leaves its reason in error.
    if (!report::imTagebuch(s, daten[0], daten[1], error) ||
        !report::waehleAuswahl(s, Auswahl::Art::Export, auswahl, error)) {
        report::fehler(error);
        return report::Fehlgeschlagen;
    }
    // Targets keep the order txt, xls, xlsx, and all of them share the same options apart from the
    // format that is set per target.
    QList<std::pair<ExportFormat, QString>> ziele;
    if (txt)
        ziele.append({ExportFormat::Text, *txt});
    if (xls)
        ziele.append({ExportFormat::Xls, *xls});
    if (xlsx)
        ziele.append({ExportFormat::Xlsx, *xlsx});
    // With no file option the text export goes to the export directory under the name
    // exportDateiname gives for text.
    if (ziele.isEmpty())
        ziele.append({ExportFormat::Text, s.exportverzeichnis() + exportDateiname(ExportFormat::Text)});
    const QList<int> spalten = exportSpalten(s.katalog(), s.auswahl());
    // An empty column list means nothing is selected. The message then either explains where to
    // store a selection or lists the stored ones, for example "Wählen Sie eine mit --auswahl: "A",
    // "B".".
    if (spalten.isEmpty()) {
        const QStringList namen = s.auswahl().gespeicherteNamen(Auswahl::Art::Export);
        report::fehler(QStringLiteral("Sie haben keine Werte ausgewählt (s.Auswahl, Grafik u. Export) ! %1")
                           .arg(namen.isEmpty() ? QStringLiteral("Es ist keine Auswahl gespeichert; eine Auswahl wird "
                                                                 "im Hauptfenster auf der Seite „Auswahl“ gespeichert.")
                                                : QStringLiteral("Wählen Sie eine mit --auswahl: \"%1\".")
                                                      .arg(namen.join(QStringLiteral("\", \"")))));
        return report::Fehlgeschlagen;
    }
    // A relative path is resolved against the current directory. A failed target ends the loop, so
    // targets after it are not written.
    for (const auto& [format, pfad] : ziele) {
        o.format = format;
        const ExportErgebnis e = Export_schreiben_nach(QDir::current().absoluteFilePath(pfad), daten[0], daten[1],
                                                       spalten, s.katalog(), o, linkTagLeser(s.link()), s.prompt());
        if (!e.geschrieben)
            return report::Fehlgeschlagen;
    }
    return report::Fertig;
}

} // namespace

TAROLOG_SUBCOMMAND(QStringLiteral("export"),
                   QStringLiteral("export TT.MM.JJJJ TT.MM.JJJJ [--txt DATEI] [--xls DATEI] [--xlsx DATEI] "
                                  "[--auswahl NAME] [--namen] [--datum] [--fehlend-null]\n"
                                  "Tageswerte der Exportauswahl (--auswahl, gespeicherte Grafik-/Exportauswahl) als "
                                  "Textdatei, MS-Excel (BIFF) oder xlsx;\n"
                                  "--namen: Parameternamen statt Indizes, --datum: Datum in der ersten Spalte,\n"
                                  "--fehlend-null: fehlende Werte als 0 (in .XLS immer); ohne Datei: VMR_EXP.TXT "
                                  "im Exportverzeichnis"),
                   exportieren);
