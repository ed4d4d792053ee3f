// "statistik": the period statistics of the selected parameters, as the window TFo_Stat shows
// them; table on stdout or as a semicolon file, pages as PDF.
#include "app/report/cli.h"
#include "app/report/periode.h"
#include "reports/period/periodpdf.h"
#include "reports/period/statistik.h"

namespace {

// Takes --pdf, --csv, --auswahl and exactly two dates, checks that the period lies in the logbook
// and applies the named report selection. It then computes the statistics once and writes them as
// CSV, PDF or both. With neither option, it prints the table to stdout.
int statistik(const report::CommonOptions& opt, QStringList args)
{
    QString error;
    const std::optional<QString> pdf = report::takeValue(args, QStringLiteral("--pdf"), error);
    const std::optional<QString> csv = report::takeValue(args, QStringLiteral("--csv"), error);
    const std::optional<QString> auswahl = report::takeValue(args, QStringLiteral("--auswahl"), error);
    QList<QDate> daten;
    // Dates are only taken if the options parsed; takeDaten also rejects an end date before the
    // start date.
    if (error.isEmpty())
        report::takeDaten(args, 2, daten, error);
    // Anything left over after the options and the two dates is an argument error.
    if (error.isEmpty() && !args.isEmpty())
        error = QStringLiteral("Unerwartete Argumente: %1").arg(args.join(QLatin1Char(' ')));
    if (!error.isEmpty()) {
        report::fehler(error);
        return report::Aufruffehler;
    }
    // daten holds both dates here, because any takeDaten failure set error and returned above.
    const QDate von = daten[0], bis = daten[1];
    report::Session s(opt);
    if (const int rc = s.openOrReport(); rc != report::Fertig)
        return rc;
    if (!report::imTagebuch(s, von, bis, error) || !report::waehleAuswahl(s, Auswahl::Art::Berichte, auswahl, error)) {
        report::fehler(error);
        return report::Fehlgeschlagen;
    }
    const StatistikLauf l = statistikErstellen(s, von, bis);
    // A negative linkFehler means the monthly data could not be read; its value goes into the
    // message.
    if (l.linkFehler < 0) {
        report::fehler(QStringLiteral("Monate_Lesen : Fehler = %1").arg(l.linkFehler));
        return report::Fehlgeschlagen;
    }
    const StatistikEinstellungen& einst = l.einstellungen;
    const StatistikErgebnis& e = l.ergebnis;
    // An empty result means no parameters were selected, and that is reported as an error.
    if (e.zeilen.isEmpty()) {
        report::fehler(QStringLiteral("Keine Werte für Statistik ausgewählt !"));
        return report::Fehlgeschlagen;
    }
    // A stopped run fails without a message of its own.
    if (e.gestoppt)
        return report::Fehlgeschlagen;
    // With both --csv and --pdf, a CSV failure returns before the PDF is attempted.
    if (csv) {
        const QString err = statistikAlsText(e, s.katalog(), einst.summenGrenze, *csv);
        if (!err.isEmpty()) {
            report::fehler(err);
            return report::Fehlgeschlagen;
        }
    }
    if (pdf) {
        const QString err = statistikPdf(*pdf, e, s.katalog(), einst, anlagenZeile(s));
        if (!err.isEmpty()) {
            report::fehler(err);
            return report::Fehlgeschlagen;
        }
    }
    // The stdout table appears only when no file was requested. The counts of dry and wet days are
    // printed only when weather was among the selected values.
    if (!csv && !pdf) {
        report::ausgabe(QStringLiteral("Statistik für den Zeitraum vom %1 bis %2")
                            .arg(von.toString(QStringLiteral("d.M.yyyy")), bis.toString(QStringLiteral("d.M.yyyy"))));
        if (e.wetterGewaehlt)
            report::ausgabe(QStringLiteral("Zahl der Tage mit Wetter 1..2 : %1\nZahl der Tage mit Wetter 3..7 : %2")
                                .arg(e.trockenTage)
                                .arg(e.nasseTage));
        for (const QString& line : statistikText(e, s.katalog(), einst.summenGrenze))
            report::ausgabe(line);
    }
    return report::Fertig;
}

} // namespace

TAROLOG_SUBCOMMAND(QStringLiteral("statistik"),
                   QStringLiteral("statistik TT.MM.JJJJ TT.MM.JJJJ [--pdf DATEI] [--csv DATEI] [--auswahl NAME]\n"
                                  "Statistik über den Zeitraum: Anzahl, Mittel, Minimum, Maximum, Summe, P50 und "
                                  "oberes Perzentil je Parameter der Berichtsauswahl (Vorgabe: Alle);\n"
                                  "ohne --pdf/--csv als Tabelle auf stdout"),
                   statistik);
