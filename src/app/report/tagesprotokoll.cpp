// "tagesprotokoll" and "vordruck": the daily protocol of one day and blank daily forms for a run
// of days, with the page routines of the window and the main window's forms menu.
#include "app/report/cli.h"
#include "app/report/periode.h"
#include "reports/period/periodpdf.h"
#include "reports/period/tagesprotokoll.h"

namespace {

// Produces one day's protocol for the selected parameters. The day must lie in the logbook and
// must read back with the same date. With --pdf it renders pages; otherwise it prints group
// headings followed by "name;value;unit" lines.
int tagesprotokoll(const report::CommonOptions& opt, QStringList args)
{
    QString error;
    const std::optional<QString> pdf = report::takeValue(args, QStringLiteral("--pdf"), error);
    const std::optional<QString> auswahl = report::takeValue(args, QStringLiteral("--auswahl"), error);
    QList<QDate> daten;
    // takeDaten needs one date here; anything left afterwards is rejected.
    if (error.isEmpty())
        report::takeDaten(args, 1, daten, error);
    if (error.isEmpty() && !args.isEmpty())
        error = QStringLiteral("Unerwartete Argumente: %1").arg(args.join(QLatin1Char(' ')));
    if (!error.isEmpty()) {
        report::fehler(error);
        return report::Aufruffehler;
    }
    const QDate tag = daten[0];
    report::Session s(opt);
    if (const int rc = s.openOrReport(); rc != report::Fertig)
        return rc;
    if (!report::imTagebuch(s, tag, tag, error) || !report::waehleAuswahl(s, Auswahl::Art::Berichte, auswahl, error)) {
        report::fehler(error);
        return report::Fehlgeschlagen;
    }
    const Ergebnis<Tagessatz> gelesen = s.link().tagLesen(tag);
    // A record that carries another date counts as a failed read, just like a failed request.
    if (!gelesen.ok || gelesen.wert.satz.date() != tag) {
        report::fehler(QStringLiteral("Der Tag %1 konnte nicht gelesen werden.").arg(tag.toString(QStringLiteral("dd.MM.yyyy"))));
        return report::Fehlgeschlagen;
    }
    const DayRecord rec = gelesen.wert.satz;
    const QList<StatZeile> items = Statistik_Anzahl(s.katalog(), s.auswahl().marks);
    // An empty selection stops the protocol before any settings are read.
    if (items.isEmpty()) {
        report::fehler(QStringLiteral("Sie haben keine Parameter ausgewählt !"));
        return report::Fehlgeschlagen;
    }
    bool falsch = false;
    // A wrong scaling is only shown to the operator; the protocol is still produced with the
    // settings as read.
    const TagesprotokollEinstellungen einst = TagesprotokollEinstellungen::read(s.tarologIni(), &falsch);
    if (falsch)
        s.prompt().message(QStringLiteral("Skalierung falsch !"));
    if (pdf) {
        const QString err = tagesprotokollPdf(*pdf, items, s.katalog(), rec, tag, einst, anlagenZeile(s));
        if (!err.isEmpty()) {
            report::fehler(err);
            return report::Fehlgeschlagen;
        }
        return report::Fertig;
    }
    report::ausgabe(QStringLiteral("Tagesprotokoll für den  %1").arg(tag.toString(QStringLiteral("d.M.yyyy"))));
    // vorige starts at -1 so the first item's group heading is always printed. After that, a
    // heading appears whenever gruppe differs from the previous item's.
    int vorige = -1;
    for (const StatZeile& z : items) {
        if (z.gruppe != vorige)
            report::ausgabe(s.katalog().groupName(z.gruppe).trimmed());
        vorige = z.gruppe;
        const ParameterDef& def = s.katalog().byIndex(z.index);
        report::ausgabe(QStringLiteral("%1;%2;%3").arg(def.name.trimmed(), tagesprotokollWert(rec.param(z.index)).trimmed(),
                                                        def.unit.trimmed()));
    }
    return report::Fertig;
}

// Produces blank forms, so the logbook check is skipped. It needs only a start date, an optional
// day count and --pdf.
int vordruck(const report::CommonOptions& opt, QStringList args)
{
    QString error;
    const std::optional<QString> pdf = report::takeValue(args, QStringLiteral("--pdf"), error);
    const std::optional<QString> auswahl = report::takeValue(args, QStringLiteral("--auswahl"), error);
    QList<QDate> daten;
    if (error.isEmpty())
        report::takeDaten(args, 1, daten, error);
    bool ok = false;
    // The optional count follows the date, and when nothing is left it is 1. A non-number such as
    // "abc" gives 0 with ok false, which the next check turns into an error. An explicit "1"
    // parses with ok true.
    const int tage = args.isEmpty() ? 1 : args.takeFirst().toInt(&ok);
    if (error.isEmpty() && (!ok && tage != 1))
        error = QStringLiteral("Die Zahl der Tage ist keine Zahl.");
    // The accepted range is 0 to 366, so a count of 0 passes.
    if (error.isEmpty() && (tage < 0 || tage > 366))
        error = QStringLiteral("Die Zahl der Tage muss zwischen 0 und 366 liegen.");
    if (error.isEmpty() && !pdf)
        error = QStringLiteral("vordruck braucht --pdf DATEI.");
    if (error.isEmpty() && !args.isEmpty())
        error = QStringLiteral("Unerwartete Argumente: %1").arg(args.join(QLatin1Char(' ')));
    if (!error.isEmpty()) {
        report::fehler(error);
        return report::Aufruffehler;
    }
    report::Session s(opt);
    if (const int rc = s.openOrReport(); rc != report::Fertig)
        return rc;
    // Unlike tagesprotokoll, an empty selection is not rejected; items go to vordruckPdf as they
    // are.
    if (!report::waehleAuswahl(s, Auswahl::Art::Berichte, auswahl, error)) {
        report::fehler(error);
        return report::Fehlgeschlagen;
    }
    const QList<StatZeile> items = Statistik_Anzahl(s.katalog(), s.auswahl().marks);
    const VordruckEinstellungen einst = VordruckEinstellungen::read(s.tarologIni());
    const QString err = vordruckPdf(*pdf, items, s.katalog(), daten[0], tage, einst, anlagenZeile(s));
    if (!err.isEmpty()) {
        report::fehler(err);
        return report::Fehlgeschlagen;
    }
    return report::Fertig;
}

} // namespace

TAROLOG_SUBCOMMAND(QStringLiteral("tagesprotokoll"),
                   QStringLiteral("tagesprotokoll TT.MM.JJJJ [--pdf DATEI] [--auswahl NAME]\n"
                                  "Tagesprotokoll des Tages mit den Parametern der Berichtsauswahl (Vorgabe: Alle);\n"
                                  "ohne --pdf als Liste auf stdout"),
                   tagesprotokoll);
TAROLOG_SUBCOMMAND(QStringLiteral("vordruck"),
                   QStringLiteral("vordruck TT.MM.JJJJ [TAGE] --pdf DATEI [--auswahl NAME]\n"
                                  "Leere Tagesformulare für TAGE Tage (Vorgabe 1) ab dem Datum"),
                   vordruck);
