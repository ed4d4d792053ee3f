// "grafik": the single-value graphic or the multi graphic of up to seven parameters over a month
// or a year, as PDF, PNG or SVG, with the statistics heads on standard output; with --summen the
// multi graphic in cumulative-frequency mode and, with --xls, its tables as spreadsheet.
#include "app/report/cli.h"

#include "graphics/einzelgrafik.h"
#include "graphics/grafikbild.h"
#include "graphics/grafikdaten.h"
#include "graphics/multigrafik.h"
#include "graphics/summenhaeufigkeit.h"
#include "output/fontslots.h"
#include "output/pdfoutput.h"

#include <QRegularExpression>

namespace {

// Fixed decimals with a decimal comma, as the statistics heads show them: 3.14159 with 2 decimals
// gives "3,14".
QString zahl(double v, int d)
{
    return QString::number(v, 'f', d).replace(QLatin1Char('.'), QLatin1Char(','));
}

// A parameter by its index or its name (case-insensitive); 0 when the catalogue has no such one.
int parameterFinden(const ParameterCatalogue& k, const QString& text)
{
    // A text that parses as a number is only ever taken as an index, never as a name. So "12"
    // means index 12, and it returns 0 if that index is out of range or absent from the catalogue.
    bool ok = false;
    const int n = text.toInt(&ok);
    if (ok)
        return (n >= 1 && n <= DayRecord::kParameters && k.exists(n)) ? n : 0;
    // The name search trims both sides and ignores case, and it returns the lowest matching index.
    for (int i = 1; i <= DayRecord::kParameters; ++i)
        if (k.exists(i) && k.byIndex(i).name.trimmed().compare(text.trimmed(), Qt::CaseInsensitive) == 0)
            return i;
    return 0;
}

// Validates the options, the period and the parameters before drawing. It loads the data, prints
// the statistics heads, then writes PDF, images and spreadsheet. A failed output sets rc but does
// not stop the other outputs.
int grafikBefehl(const report::CommonOptions& opt, QStringList args)
{
    QString error;
    const auto pdf = report::takeValue(args, QStringLiteral("--pdf"), error);
    const auto png = report::takeValue(args, QStringLiteral("--png"), error);
    const auto svg = report::takeValue(args, QStringLiteral("--svg"), error);
    const auto xls = report::takeValue(args, QStringLiteral("--xls"), error);
    const bool multi = report::takeFlag(args, QStringLiteral("--multi"));
    const bool summen = report::takeFlag(args, QStringLiteral("--summen"));
    if (!error.isEmpty()) {
        report::fehler(error);
        return report::Aufruffehler;
    }
    // After the options are removed exactly two arguments must remain: the parameter list and the
    // period.
    if (args.size() != 2) {
        report::fehler(QStringLiteral("Aufruf: grafik PARAM[,PARAM…] MM.JJJJ|JJJJ [--pdf DATEI] [--png DATEI] [--svg DATEI] "
                                      "[--multi] [--summen] [--xls DATEI]"));
        return report::Aufruffehler;
    }
    // --xls is refused without --multi as well, because its tables are the cumulative-frequency
    // tables of the multi graphic.
    if ((summen || xls) && !multi) {
        report::fehler(QStringLiteral("Die Summenhäufigkeit gibt es nur zur Multi-Grafik (--multi)."));
        return report::Aufruffehler;
    }
    int monat = 0, jahr = 0;
    static const QRegularExpression mmYYYY(QStringLiteral("^(\\d{1,2})\\.(\\d{4})$"));
    static const QRegularExpression yyyy(QStringLiteral("^(\\d{4})$"));
    // When neither pattern matches, monat stays 0 and the range check below rejects the period.
    // "0.2025" fails the same way.
    if (const auto m = mmYYYY.match(args[1]); m.hasMatch()) {
        monat = m.captured(1).toInt();
        jahr = m.captured(2).toInt();
        // "13.2025" is no month; the year has its own spelling.
        if (monat > 12)
            monat = 0;
    } else if (const auto y = yyyy.match(args[1]); y.hasMatch()) {
        monat = grafik::kJahr;
        jahr = y.captured(1).toInt();
    }
    if (monat < 1 || monat > grafik::kJahr || jahr < 1900 || jahr > 2200) {
        report::fehler(QStringLiteral("Ungültiger Zeitraum: %1 (MM.JJJJ oder JJJJ)").arg(args[1]));
        return report::Aufruffehler;
    }

    report::Session s(opt);

    if (const int rc = s.openOrReport(); rc != report::Fertig)

        return rc;
    QList<int> kurven;
    // Empty items are dropped, so "3,,5" gives two curves. Duplicates are kept, and one unknown
    // item stops the whole call.
    for (const QString& p : args[0].split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const int idx = parameterFinden(s.katalog(), p);
        if (idx == 0) {
            report::fehler(QStringLiteral("Unbekannter Parameter: %1").arg(p));
            return report::Aufruffehler;
        }
        kurven << idx;
    }
    if (kurven.isEmpty()) {
        report::fehler(QStringLiteral("Kein Parameter angegeben."));
        return report::Aufruffehler;
    }
    // Too many curves is not fatal: the message goes to stderr and only the first kMaxKurven are
    // drawn.
    if (kurven.size() > grafik::kMaxKurven) {
        report::fehler(QStringLiteral("Mehr als %1 Werte für Grafik ausgewählt ! Die ersten %1 werden gezeichnet.")
                           .arg(grafik::kMaxKurven));
        kurven = kurven.mid(0, grafik::kMaxKurven);
    }
    // The graphic settings of the parameters: the plant's selection has none headless, so each
    // curve scales from zero unless a stored selection says otherwise.
    s.setWorkingDate(QDate(jahr, monat == grafik::kJahr ? 1 : monat, 1));
    QStringList hinweise;
    // Hints are printed before the success check, so they also appear when loading fails.
    auto daten = grafik::laden(s, kurven, monat, jahr, error, &hinweise);
    for (const QString& h : hinweise)
        report::fehler(QStringLiteral("Meldung: ") + h);
    if (!daten) {
        report::fehler(error);
        return report::Fehlgeschlagen;
    }

    // Every output uses this one paper size. The font size is 6 for the single graphic and 5 for
    // the multi graphic, and PDF and images use the same size.
    const PaperSize paper = kFallbackPaper;
    QStringList meldungen;
    std::function<void(PageCanvas&)> seite;
    multigrafik::Bild bild;
    multigrafik::Skalenzustand zustand;
    FontSlotTable schriften(FontSlotTable::Kind::Multigrafik);
    int fontSize = 6;
    if (multi) {
        fontSize = 5;
        bild.daten = *daten;
        bild.anlage = s.serverEinstellungen().klaerwerk;
        // With --summen the tables are computed before any drawing, so every output shows the
        // cumulative-frequency mode. The heads and the --xls tables below read bild.tabellen.
        if (summen)
            multigrafik::summenhaeufigkeit(bild, s.einstellungen().summenIntervalle, s.einstellungen().summenGrenze);
        schriften.buildMultiGraphic(QStringLiteral("Arial"), fontSize);
        // Each call draws with a fresh copy of zustand, so the PDF, PNG, SVG and probe all start
        // from the same scale state.
        seite = [&](PageCanvas& c) {
            multigrafik::Skalenzustand z = zustand;
            multigrafik::zeichnen(c, bild, z);
        };
    } else {
        einzelgrafik::Optionen o;
        o.druck = true;
        o.wetterSeite = false;
        // o is captured by value. Drawing messages collect in meldungen and are printed only at
        // the end.
        seite = [&, o](PageCanvas& c) { einzelgrafik::zeichnen(c, *daten, o, &meldungen); };
    }

    // The heads on standard output.
    report::ausgabe(QStringLiteral("Zeitraum: %1").arg(daten->titel()));
    for (qsizetype i = 0; i < daten->kurven.size(); ++i) {
        const grafik::Kurve& k = daten->kurven[i];
        const statistik::Kopfwerte kw = statistik::kopfwerte(k.werte, daten->wetter);
        // A curve without values gets one "keine Werte" line instead of the head with maxima and
        // minima.
        if (kw.gesamt.anzahl == 0) {
            report::ausgabe(QStringLiteral("%1 [%2]: keine Werte").arg(k.name, k.einheit));
            continue;
        }
        report::ausgabe(QStringLiteral("%1 [%2]: Max.=%3 Min.=%4 Mit.=%5 Anzahl=%6 TW: Max.=%7 Min.=%8 Mit.=%9 Anzahl=%10")
                            .arg(k.name, k.einheit, zahl(kw.gesamt.maximum, 2), zahl(kw.gesamt.minimum, 2),
                                 zahl(kw.gesamt.mittel, 2))
                            .arg(kw.gesamt.anzahl)
                            .arg(zahl(kw.twMaximum, 2), zahl(kw.twMinimum, 2), zahl(kw.twMittel, 2))
                            .arg(kw.twAnzahl));
        // The percentile line is shown only for curves that have a table at the same index.
        if (multi && summen && i < bild.tabellen.size())
            report::ausgabe(QStringLiteral("  %1 %-Wert=%2 (%3 Intervalle)")
                                .arg(s.einstellungen().summenGrenze)
                                .arg(zahl(bild.tabellen[i].pOben, 2))
                                .arg(s.einstellungen().summenIntervalle));
    }

    int rc = report::Fertig;
    if (pdf) {
        PdfJob job;
        job.path = *pdf;
        job.paper = paper;
        job.title = multi ? QStringLiteral("Grafik") : QStringLiteral("Jahresgrafik");
        job.fontSize = fontSize;
        job.slotTable = multi ? &schriften : nullptr;
        job.prompt = &s.prompt();
        if (const QString e = writePdf(job, 1, 1, [&](PageCanvas& c, int) { seite(c); }); !e.isEmpty()) {
            report::fehler(e);
            rc = report::Fehlgeschlagen;
        }
    }
    // PNG and SVG go through the same call, and an option that was not given is skipped.
    for (const auto& bildDatei : {png, svg}) {
        if (!bildDatei)
            continue;
        if (const QString e = grafikbild::speichern(*bildDatei, paper, seite, QStringLiteral("Arial"), fontSize); !e.isEmpty()) {
            report::fehler(e);
            rc = report::Fehlgeschlagen;
        }
    }
    if (xls) {
        // Without --summen the tables are computed here. This happens after the PDF and images
        // have been written, so they were drawn without it.
        if (!summen)
            multigrafik::summenhaeufigkeit(bild, s.einstellungen().summenIntervalle, s.einstellungen().summenGrenze);
        summenhaeufigkeit::Tabellen t;
        t.intervalle = s.einstellungen().summenIntervalle;
        t.grenze = s.einstellungen().summenGrenze;
        // The period label of the tables holds only the year, also when a month was given.
        t.zeitraum = QString::number(jahr);
        for (qsizetype i = 0; i < bild.daten.kurven.size() && i < bild.tabellen.size(); ++i)
            t.kurven << summenhaeufigkeit::Kurve{bild.daten.kurven[i].name, bild.tabellen[i]};
        if (!summenhaeufigkeit::exportieren(t, *xls, s.prompt()))
            rc = report::Fehlgeschlagen;
    }
    // Drawing the page once tells what cannot be shown (no values, every value zero).
    if (!pdf && !png && !svg) {
        // The image is discarded. It is drawn only so that meldungen gets filled when no file
        // output was asked for.
        QImage probe = grafikbild::bild(paper, 1.0, false, seite);
        Q_UNUSED(probe);
    }
    // CRLF inside a message becomes a space, so each message stays on one stderr line.
    for (const QString& m : meldungen)
        report::fehler(QStringLiteral("Meldung: ") + QString(m).replace(QStringLiteral("\r\n"), QStringLiteral(" ")));
    return rc;
}

} // namespace

TAROLOG_SUBCOMMAND(QStringLiteral("grafik"),
                   QStringLiteral("grafik PARAM[,PARAM…] MM.JJJJ|JJJJ [--pdf DATEI] [--png DATEI] [--svg DATEI] [--multi] "
                                  "[--summen] [--xls DATEI]\n"
                                  "Einzelwert-Grafik (bis sieben Parameter, Nummer oder Name) eines Monats oder Jahres;\n"
                                  "--multi: Multi-Grafik, --summen: als Summenhäufigkeit, --xls: Tabellen der\n"
                                  "Summenhäufigkeit als MS-Excel-Datei"),
                   grafikBefehl);
