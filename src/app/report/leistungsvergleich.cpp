// "leistungsvergleich": the performance comparison of a period from the stored monthly results,
// the same aggregation, record file and page as the comparison windows.
#include "app/report/cli.h"

#include "comparison/leistungsvergleich.h"
#include "model/workdir.h"
#include "output/pdfoutput.h"

#include <QFile>
#include <QRegularExpression>

namespace {

// Fills month and year whenever the pattern matches, even for an invalid month. "13.2024" sets
// month 13 and year 2024 but returns false.
bool monatLesen(const QString& text, int& month, int& year)
{
    static const QRegularExpression re(QStringLiteral("^(\\d{1,2})\\.(\\d{4})$"));
    const auto m = re.match(text);
    if (!m.hasMatch())
        return false;
    month = m.captured(1).toInt();
    year = m.captured(2).toInt();
    return month >= 1 && month <= 12;
}

// Checks the period and the plant before the report is built. A pump station, missing roles or a
// failed build ends the run. It prints the lines with a measured value, the month count and the
// stages, then writes the optional PDF page.
int leistungsvergleich(const report::CommonOptions& opt, QStringList args)
{
    QString error;
    const auto pdf = report::takeValue(args, QStringLiteral("--pdf"), error);
    if (!error.isEmpty()) {
        report::fehler(error);
        return report::Aufruffehler;
    }
    LeistungsEingaben e;
    // The summer-only rule is the default, and --ganzjaehrig is the only way to turn it off.
    e.nurSommer = !report::takeFlag(args, QStringLiteral("--ganzjaehrig"));
    // Exactly two arguments are required. The end month is parsed only if the start month parsed.
    if (args.size() != 2 || !monatLesen(args[0], e.startMonat, e.startJahr) || !monatLesen(args[1], e.endMonat, e.endJahr)) {
        report::fehler(QStringLiteral("Zeitraum fehlt oder ist ungültig: tarolog-report leistungsvergleich MM.JJJJ MM.JJJJ"));
        return report::Aufruffehler;
    }
    // The period is checked before the session opens, so a bad period never reaches the server.
    if (const auto f = leistung::zeitraumFehler(e)) {
        report::fehler(*f);
        return report::Aufruffehler;
    }

    report::Session s(opt);

    if (const int rc = s.openOrReport(); rc != report::Fertig)

        return rc;
    Prompt& prompt = s.prompt();
    if (s.anlagenwerte().pumpstation) {
        report::fehler(leistung::pumpstationMeldung());
        return report::Fehlgeschlagen;
    }
    // rollenFehler reports an empty string when the roles allow the report, and it also fills
    // e.rg9.
    if (const QString f = leistung::rollenFehler(s.rollen(), &e.rg9); !f.isEmpty()) {
        report::fehler(f);
        return report::Fehlgeschlagen;
    }
    leistung::LeistungsBericht gelesen;
    // Missing settings are not fatal. The message is shown and the report uses whatever limits
    // gelesen holds.
    if (!leistung::einstellungenLesen(s.limitsIni(), gelesen, e))
        prompt.message(leistung::kOhneGrenzwerte);
    const auto bericht = leistung::berichtErstellen(s, e, gelesen.grenzwerte);
    if (!bericht)
        return report::Fehlgeschlagen;
    const leistung::LeistungsBericht& b = *bericht;
    const LeistungsErgebnis* erg = &b.ergebnis;
    report::ausgabe(leistung::zeitraumText(e));
    // Headings and lines without a measured value are skipped. The count is appended only when
    // present, for example "Text: 12 mg/l (Anzahl 3)".
    for (const leistung::BerichtZeile& z : leistung::berichtZeilen(b)) {
        if (z.ueberschrift || z.messwert.isEmpty())
            continue;
        report::ausgabe(QStringLiteral("%1: %2 %3%4")
                            .arg(z.text, z.messwert, z.einheit,
                                 z.anzahl.isEmpty() ? QString() : QStringLiteral(" (Anzahl %1)").arg(z.anzahl)));
    }
    report::ausgabe(QStringLiteral("Ausgewertete Monate: %1").arg(erg->monate));
    report::ausgabe(QStringLiteral("Stufen: %1 %2")
                        .arg(leistung::stufenText(erg->stufen, true), leistung::stufenText(erg->stufen, false)));
    if (pdf) {
        PdfJob job;
        job.path = *pdf;
        job.paper = leistung::kSeitenflaeche;
        job.title = QStringLiteral("Leistungsvergleich");
        job.prompt = &prompt;
        // The comparison is always a single page drawn on the comparison's own page area.
        const QString f = writePdf(job, 1, 1, [&b](PageCanvas& c, int) { leistung::seiteZeichnen(c, b); });
        if (!f.isEmpty()) {
            report::fehler(f);
            return report::Fehlgeschlagen;
        }
    }
    return report::Fertig;
}

} // namespace

TAROLOG_SUBCOMMAND(QStringLiteral("leistungsvergleich"),
                   QStringLiteral("leistungsvergleich MM.JJJJ MM.JJJJ [--pdf DATEI] [--ganzjaehrig]\n"
                                  "Leistungsvergleich KA-Nachbarschaften aus den gespeicherten Monatsberichten "
                                  "(höchstens zwölf Monate)\n"
                                  "--pdf DATEI     die Seite als PDF schreiben\n"
                                  "--ganzjaehrig   Stickstoffverbindungen aller Monate (sonst nur 1.5.-31.10.)\n"
                                  "Antworten: Umrechnung der Biologie-Zulaufwerte: Nein"),
                   leistungsvergleich);
