// "jahr": the annual report of a year — the same preparation, evaluation, page routine and
// spreadsheet grid the windows use. The year's statistics can be written to a file and stored
// on the server.
#include "app/report/auswerten.h"

#include "output/excel.h"
#include "reports/annual/jahresexport.h"
#include "output/pdfoutput.h"
#include "reports/annual/jahresseite.h"
#include "reports/annual/jparm.h"
#include "session/monatsergebnis.h"

namespace report {

// Prepares the year, builds the evaluation and the table, then writes PDF, XLS or XLSX, the result
// record and the summary line. Storing comes last. The first failure returns Fehlgeschlagen, so
// later outputs are not written, while files written earlier stay even when the store is refused.
int jahrBerichten(Session& s, int year, const JahresAusgaben& out)
{
    QString error;
    // The session works on 31 December of the report year.
    s.setWorkingDate(QDate(year, 12, 31));
    HeadlessPrompt& prompt = s.headlessPrompt();
    // Replacing a stored year is what --store asks for; without it the stored record stays.
    const auto ersetzen = [store = out.store] {
        // The answer to the replace question is logged on stderr, and the lambda returns exactly
        // what --store asked.
        fehler(QStringLiteral("Frage: gespeicherte Jahresauswertung ersetzen → %1")
                   .arg(store ? QStringLiteral("Ja") : QStringLiteral("Nein")));
        return store;
    };
    const jahresbericht::Vorbereitung v = jahresbericht::Jahresbericht_vorbereiten(s, year, prompt, ersetzen);
    if (!v.jahresdateiOk) {
        fehler(QStringLiteral("Kein Jahresbericht für %1 möglich.").arg(year));
        return Fehlgeschlagen;
    }
    const jahresbericht::Bericht b = jahresbericht::berichtErstellen(s, year, v);
    // The "no report" line is printed only when the evaluation itself failed. Other failures of
    // berichtErstellen return without their own message here.
    if (b.fehlgeschlagen) {
        if (b.auswertung.fehlgeschlagen)
            fehler(QStringLiteral("Kein Jahresbericht möglich !"));
        return Fehlgeschlagen;
    }
    const JahresAuswertung& a = b.auswertung;
    const JahresTabelle& t = b.tabelle;
    const JahresKopf kopf = JahresKopf::aus(s);

    if (out.pdf) {
        const JahresFormat fmt = JahresFormat::lesen(s.tarologIni());
        // The page count comes from the number of table columns and the printed columns per page
        // read from the INI, and writePdf draws pages 1 to gesamt.
        const int gesamt = jahresbericht::seitenzahl(static_cast<int>(t.spalten.size()), fmt.druckspalten);
        FontSlotTable fonts(FontSlotTable::Kind::Jahresbericht);
        jahresbericht::schriftenBauen(fonts, QStringLiteral("Arial"), fmt.druckgroesse);
        PdfJob job;
        job.path = *out.pdf;
        job.title = QStringLiteral("Jahresbericht für %1").arg(year);
        job.fontSize = fmt.druckgroesse;
        job.slotTable = &fonts;
        job.prompt = &prompt;
        const QString e = writePdf(job, 1, gesamt, [&](PageCanvas& c, int page) {
            jahresbericht::seiteZeichnen(c, t, kopf, {page, gesamt, fmt.druckspalten, true, 1.0});
        });
        if (!e.isEmpty()) {
            fehler(e);
            return Fehlgeschlagen;
        }
        // out.zeilen only adds the confirmation lines; the PDF is written either way.
        if (out.zeilen)
            ausgabe(QStringLiteral("PDF: %1 (%2 Seiten)").arg(*out.pdf).arg(gesamt));
    }
    if (out.xls || out.xlsx) {
        // The grid is built once and used for both spreadsheet formats.
        const Grid g = jahresexport::gridBauen(t, kopf);
        if (out.xls && !Grid_nach_XLS(g, *out.xls, prompt))
            return Fehlgeschlagen;
        if (out.xlsx && !Grid_nach_XLSX(g, *out.xlsx, prompt))
            return Fehlgeschlagen;
    }
    if (out.result) {
        // The result file holds the year's totals as bytes and is written with
        // writeFileAtomically.
        if (!writeFileAtomically(*out.result, a.summen.toBytes(), error)) {
            fehler(error);
            return Fehlgeschlagen;
        }
    }
    // The summary line is printed whenever the outputs above succeed, whether or not a store
    // follows.
    ausgabe(QStringLiteral("Jahr %1: %2 Monate, %3 Spalten, Jahresschmutzwasser %4 m³, Fremdwasseranteil %5 %")
                        .arg(year)
                        .arg(a.letzterMonat)
                        .arg(t.spalten.size())
                        .arg(jahresbericht::zahl(a.jahresschmutzwasser, 0), jahresbericht::zahl(a.jahresfremdwasser, 1)));
    if (out.store) {
        // speichernErlaubt comes from the preparation step. When it is false, --store fails after
        // the files have already been written.
        if (!v.speichernErlaubt) {
            fehler(QStringLiteral("Jahresbericht %1 wird nicht gespeichert.").arg(year));
            return Fehlgeschlagen;
        }
        QString e;
        switch (jahresbericht::speichern(s, year, a.summen, &e)) {
        case jahresbericht::SpeichernErgebnis::Gespeichert:
            if (out.zeilen)
                ausgabe(QStringLiteral("Jahresbericht %1 gespeichert.").arg(year));
            break;
        // No message is printed here for missing rights.
        case jahresbericht::SpeichernErgebnis::KeineRechte:
            return Fehlgeschlagen;
        case jahresbericht::SpeichernErgebnis::Fehlgeschlagen:
            fehler(e);
            return Fehlgeschlagen;
        }
    }
    return Fertig;
}

} // namespace report

namespace {

// Only --pdf, --xls, --result and --store are parsed, so out.xlsx stays unset for this subcommand.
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
    // Exactly one argument must parse as a year between 1900 and 9999. Any other count is an
    // Aufruffehler.
    const int year = args.size() == 1 ? args.first().toInt(&ok) : 0;
    if (!ok || year < 1900 || year > 9999) {
        report::fehler(QStringLiteral("Aufruf: jahr JJJJ [--pdf DATEI] [--xls DATEI] [--result DATEI] [--store]"));
        return report::Aufruffehler;
    }

    report::Session s(opt);

    if (const int rc = s.openOrReport(); rc != report::Fertig)

        return rc;
    report::JahresAusgaben out;
    out.pdf = pdf;
    out.xls = xls;
    out.result = result;
    out.store = store;
    return report::jahrBerichten(s, year, out);
}

} // namespace

TAROLOG_SUBCOMMAND(QStringLiteral("jahr"),
                   QStringLiteral("jahr JJJJ [--pdf DATEI] [--xls DATEI] [--result DATEI] [--store]\n"
                                  "Jahresbericht: Seiten als PDF, Tabelle als Excel-Datei, Jahresstatistik (11132 Byte);\n"
                                  "--store speichert die Jahresstatistik auf dem Server (--user mit Recht nötig)"),
                   jahr);
