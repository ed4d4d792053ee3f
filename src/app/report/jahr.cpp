// "jahr": the annual report of a year — the same preparation, evaluation, page routine and
// spreadsheet grid the windows use. The year's statistics can be written to a file and stored
// on the server.
#include "app/report/cli.h"

#include "export/excel.h"
#include "export/jahresexport.h"
#include "output/pdfoutput.h"
#include "reports/annual/jahresseite.h"
#include "reports/annual/jparm.h"

namespace {

int jahr(const report::CommonOptions& opt, QStringList args)
{
    QString error;
    const auto pdf = report::takeValue(args, QStringLiteral("--pdf"), error);
    const auto xls = report::takeValue(args, QStringLiteral("--xls"), error);
    const auto result = report::takeValue(args, QStringLiteral("--result"), error);
    const bool store = report::takeFlag(args, QStringLiteral("--store"));
    if (!error.isEmpty()) {
        report::fehler(error);
        return report::Aufruffehler;
    }
    bool ok = false;
    const int year = args.size() == 1 ? args.first().toInt(&ok) : 0;
    if (!ok || year < 1900 || year > 9999) {
        report::fehler(QStringLiteral("Aufruf: jahr JJJJ [--pdf DATEI] [--xls DATEI] [--result DATEI] [--store]"));
        return report::Aufruffehler;
    }

    report::Session s(opt);

    if (const int rc = s.openOrReport(); rc != report::Fertig)

        return rc;
    s.setWorkingDate(QDate(year, 12, 31));
    report::HeadlessPrompt& prompt = s.headlessPrompt();
    // Replacing a stored year is what --store asks for; without it the stored record stays.
    prompt.answerYesNo(QStringLiteral("Eine Jahresauswertung existiert bereits"), store);

    const jahresbericht::Vorbereitung v = jahresbericht::Jahresbericht_vorbereiten(s, year, prompt);
    if (!v.jahresdateiOk) {
        report::fehler(QStringLiteral("Kein Jahresbericht für %1 möglich.").arg(year));
        return report::Fehlgeschlagen;
    }
    QVector<AnnualColumnDef> spalten;
    if (!jparm::lesen(ServerLink::localPath(jparm::kDateiname), spalten, prompt))
        return report::Fehlgeschlagen;
    const JahresEingaben in = jahresbericht::eingabenLaden(s, year);
    const JahresAuswertung a = jahresbericht::Jahr_berechnen(in, prompt);
    if (a.fehlgeschlagen) {
        report::fehler(QStringLiteral("Kein Jahresbericht möglich !"));
        return report::Fehlgeschlagen;
    }
    const JahresTabelle t = jahresbericht::tabelleBauen(a, spalten, v.vorjahr, s.katalog(), s.rollen(), in.grenzen,
                                                        s.limitsIni(), prompt);
    const JahresKopf kopf = JahresKopf::aus(s);

    if (pdf) {
        const JahresFormat fmt = JahresFormat::lesen(s.tarologIni());
        const int gesamt = jahresbericht::seitenzahl(static_cast<int>(t.spalten.size()), fmt.druckspalten);
        FontSlotTable fonts(FontSlotTable::Kind::Jahresbericht);
        jahresbericht::schriftenBauen(fonts, QStringLiteral("Arial"), fmt.druckgroesse);
        PdfJob job;
        job.path = *pdf;
        job.title = QStringLiteral("Jahresbericht für %1").arg(year);
        job.fontSize = fmt.druckgroesse;
        job.slotTable = &fonts;
        job.prompt = &prompt;
        const QString e = writePdf(job, 1, gesamt, [&](PageCanvas& c, int page) {
            jahresbericht::seiteZeichnen(c, t, kopf, {page, gesamt, fmt.druckspalten, true, 1.0});
        });
        if (!e.isEmpty()) {
            report::fehler(e);
            return report::Fehlgeschlagen;
        }
        report::ausgabe(QStringLiteral("PDF: %1 (%2 Seiten)").arg(*pdf).arg(gesamt));
    }
    if (xls) {
        if (!Grid_nach_XLS(jahresexport::gridBauen(t, kopf), *xls, prompt))
            return report::Fehlgeschlagen;
    }
    if (result) {
        if (!report::writeFileAtomically(*result, a.summen.toBytes(), error)) {
            report::fehler(error);
            return report::Fehlgeschlagen;
        }
    }
    report::ausgabe(QStringLiteral("Jahr %1: %2 Monate, %3 Spalten, Jahresschmutzwasser %4 m³, Fremdwasseranteil %5 %")
                        .arg(year)
                        .arg(a.letzterMonat)
                        .arg(t.spalten.size())
                        .arg(jahresbericht::zahl(a.jahresschmutzwasser, 0), jahresbericht::zahl(a.jahresfremdwasser, 1)));
    if (store) {
        if (!v.speichernErlaubt) {
            report::fehler(QStringLiteral("Jahresbericht %1 wird nicht gespeichert.").arg(year));
            return report::Fehlgeschlagen;
        }
        QString e;
        switch (jahresbericht::speichern(s, year, a.summen, &e)) {
        case jahresbericht::SpeichernErgebnis::Gespeichert:
            report::ausgabe(QStringLiteral("Jahresbericht %1 gespeichert.").arg(year));
            break;
        case jahresbericht::SpeichernErgebnis::KeineRechte:
            return report::Fehlgeschlagen;
        case jahresbericht::SpeichernErgebnis::Fehlgeschlagen:
            report::fehler(e);
            return report::Fehlgeschlagen;
        }
    }
    return report::Fertig;
}

} // namespace

TAROLOG_SUBCOMMAND(QStringLiteral("jahr"),
                   QStringLiteral("jahr JJJJ [--pdf DATEI] [--xls DATEI] [--result DATEI] [--store]\n"
                                  "Jahresbericht: Seiten als PDF, Tabelle als Excel-Datei, Jahresstatistik (11132 Byte);\n"
                                  "--store speichert die Jahresstatistik auf dem Server (--user mit Recht nötig)"),
                   jahr);
