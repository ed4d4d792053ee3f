/*
 * Builds the plant heading line and writes the statistics, the daily log and the daily forms to
 * PDF files. Each writer first checks whether there is anything to print and, if not, returns the
 * German reason without writing a file. Otherwise it hands writePdf a callback that draws page p
 * (counted from 1) and returns writePdf's error text, which is empty on success.
 */
#include "reports/period/periodpdf.h"

#include "session/arbeitsstand.h"
#include "model/inifile.h"
#include "model/settings.h"
#include "output/pdfoutput.h"
#include "serverlink/serverlink.h"
#include "reports/period/statistikseite.h"

// The arguments fill the three fields in order: "Nord", "Kreis" and "A" give "Nord / Kreis --
// Teilanlage : A".
QString anlagenZeile(const QString& klaerwerk, const QString& landkreis, const QString& teilanlage)
{
    return QStringLiteral("%1 / %2 -- Teilanlage : %3").arg(klaerwerk, landkreis, teilanlage);
}

QString teilanlage(Arbeitsstand& stand)
{
    // The main window's plant field shows the plant's name from the server's plant list.
    const QString id = stand.link().plant();
    // An id of the form "@_ANL<n>" selects the n-th name (counted from 1) from the server's list,
    // so "@_ANL2" gives plants[1]. mid(5) skips the prefix, and toInt returns 0 for a rest that is
    // not a number. Any other id, or an n outside the list, falls back to [Anlage] Teilanlage from
    // the limits ini.
    const int n = id.startsWith(QStringLiteral("@_ANL")) ? id.mid(5).toInt() : 0;
    const QStringList plants = stand.link().plantList();
    QString name = n >= 1 && n <= plants.size()
                       ? plants.at(n - 1)
                       : stand.limitsIni().readString(QStringLiteral("Anlage"), QStringLiteral("Teilanlage"));
    if (stand.anlagenwerte().pumpstation)
        name.prepend(QStringLiteral("Pumpwerk - "));
    return name;
}

QString anlagenZeile(Arbeitsstand& stand)
{
    const ServerSettings& s = stand.serverEinstellungen();
    return anlagenZeile(s.klaerwerk, s.landkreis, teilanlage(stand));
}

// Page p starts at row (p-1)*druckzeilen+1, so with 50 rows per page, page 2 starts at row 51. A
// drawing message from any page is kept, the last one winning, and is returned only when writePdf
// itself reports no error.
QString statistikPdf(const QString& path, const StatistikErgebnis& e, const ParameterCatalogue& catalogue,
                     const StatistikEinstellungen& einstellungen, const QString& zeile, PaperSize paper)
{
    const int seiten = statistikDruckseiten(e.zeilen.size(), einstellungen.druckzeilen);
    if (seiten == 0)
        return QStringLiteral("Keine Werte für Statistik ausgewählt !");
    PdfJob job;
    job.path = path;
    job.paper = paper;
    job.title = QStringLiteral("Statistik");
    job.fontSize = einstellungen.druckgroesse;
    QString fehler;
    const QString err = writePdf(job, 1, seiten, [&](PageCanvas& c, int p) {
        StatistikSeitenKopf kopf;
        kopf.drucken = true;
        kopf.anlagenZeile = zeile;
        kopf.seite = p;
        kopf.seiten = seiten;
        kopf.grenze = einstellungen.summenGrenze;
        const QString m = Statistik_anzeigen(c, e, catalogue, (p - 1) * einstellungen.druckzeilen + 1,
                                             einstellungen.druckzeilen, kopf);
        if (!m.isEmpty())
            fehler = m;
    });
    return err.isEmpty() ? fehler : err;
}

QString tagesprotokollPdf(const QString& path, const QList<StatZeile>& items, const ParameterCatalogue& catalogue,
                          const DayRecord& tag, QDate datum, const TagesprotokollEinstellungen& einstellungen,
                          const QString& zeile, PaperSize paper)
{
    // tagesprotokollSeiten splits the items into page layouts; page p draws seiten[p-1].
    const QList<TpSeite> seiten = tagesprotokollSeiten(items, einstellungen.druckzeilen, einstellungen.druckspalten);
    if (seiten.isEmpty())
        return QStringLiteral("Sie haben keine Parameter ausgewählt !");
    PdfJob job;
    job.path = path;
    job.paper = paper;
    job.title = QStringLiteral("Tagesprotokoll");
    job.fontSize = einstellungen.druckgroesse;
    return writePdf(job, 1, int(seiten.size()), [&](PageCanvas& c, int p) {
        TpKopf kopf;
        kopf.drucken = true;
        kopf.anlagenZeile = zeile;
        kopf.seite = p;
        kopf.seiten = int(seiten.size());
        kopf.spalten = einstellungen.druckspalten;
        Tagesprotokoll_zeichnen(c, seiten[p - 1], items, catalogue, tag, datum, kopf);
    });
}

// One form per day, each proFormular pages long. Page p belongs to day (p-1)/proFormular and is
// page (p-1)%proFormular within that form: with 2 pages per form, p = 5 is page 0 of the form for
// von+2. With tage below 1, the function returns empty text without writing.
QString vordruckPdf(const QString& path, const QList<StatZeile>& items, const ParameterCatalogue& catalogue,
                    QDate von, int tage, const VordruckEinstellungen& einstellungen, const QString& zeile,
                    PaperSize paper)
{
    if (items.isEmpty())
        return QStringLiteral("Sie haben keine Parameter ausgewählt !");
    if (tage < 1)
        return QString();
    const QList<VdEintrag> layout = vordruckLayout(items, einstellungen);
    const int proFormular = vordruckSeitenzahl(layout);
    PdfJob job;
    job.path = path;
    job.paper = paper;
    job.title = QStringLiteral("Tagesformular");
    job.fontSize = einstellungen.druckgroesse;
    return writePdf(job, 1, tage * proFormular, [&](PageCanvas& c, int p) {
        const int formular = (p - 1) / proFormular;
        Vordruck_zeichnen(c, layout, (p - 1) % proFormular, items, catalogue, von.addDays(formular), zeile,
                          einstellungen);
    });
}
