/*
 * Produces the yearly report on the authority's results for each parameter with a limit. For each
 * such parameter it lists that year's results with their verdicts, followed by the self-monitoring
 * values above the limit, grouped by month, and it ends with a summary. berichtZeilen builds a
 * flat list of typed lines, and that list alone decides the pagination. seiteZeichnen draws one
 * page of it with a repeated header, and pdfSchreiben runs the list through writePdf page by page.
 * eigenwerteLesen collects the self-monitoring exceedances from the period file beforehand.
 */
#include "regulatory/ueberwachungsbericht.h"
#include "model/numtext.h"
#include "model/roleindices.h"
#include "output/pdfoutput.h"

#include <QFile>
#include <algorithm>
#include <map>

namespace ueberwachung {

namespace {

const char* const kMonate[] = {"Januar", "Februar", "März", "April", "Mai", "Juni", "Juli", "August", "September",
                               "Oktober", "November", "Dezember"};

QString datum(const QDate& d) { return d.toString(QStringLiteral("d.M.yyyy")); }
QString zahl(double v) { return numtext::formatDecimal(v); }

// Text height and line step in 0.1 mm: 3 mm letters, 5 mm lines.
constexpr int kHoehe = -30;
constexpr double kZeile = 50.0;
constexpr double kKopfhoehe = 260.0; // title, plant and the gap below them
constexpr double kRand = 100.0;

// For example, a 297 mm page gives 2970 − 260 − 200 = 2510 tenths of a millimetre, which is 50
// lines. zeilenProSeite never returns fewer than 1.
double verfuegbar() { return kSeitenflaeche.heightMm * 10.0 - kKopfhoehe - 2 * kRand; }
int zeilenProSeite() { return std::max(1, static_cast<int>(verfuegbar() / kZeile)); }

QString fensterText(const Grenzwerte& g)
{
    // Clamping keeps kMonate in range for stored months outside 1 to 12. The window is given
    // either as a month range or as a minimum outflow temperature.
    return g.nachMonaten ? QStringLiteral("Stickstoff nur %1 bis %2").arg(QString::fromUtf8(kMonate[std::clamp(g.monatVon, 1, 12) - 1]),
                                                                      QString::fromUtf8(kMonate[std::clamp(g.monatBis, 1, 12) - 1]))
                         : QStringLiteral("Stickstoff nur ab %1 °C Ablauftemperatur").arg(zahl(g.temperatur));
}

} // namespace

QString titel(int jahr) { return QStringLiteral("Überwachungswerte %1").arg(jahr); }

// Appends to out without clearing it. Records without a date or from another year are skipped, and
// a short trailing record ends the scan silently. Returns false when the file cannot be opened or
// a read error occurred.
bool eigenwerteLesen(const QString& periodendatei, int jahr, const RoleIndices& roles, const Grenzwerte& g,
                     int temperaturIndex, std::vector<Ueberschreitung>& out)
{
    QFile f(periodendatei);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    for (;;) {
        const QByteArray b = f.read(DayRecord::kSize);
        if (b.size() < DayRecord::kSize)
            break;
        DayRecord d;
        d.fromBytes(b);
        const auto tag = d.date();
        if (!tag || tag->year() != jahr)
            continue;
        for (Ueberschreitung& u : ueberschreitungen(d, roles, g, temperaturIndex))
            out.push_back(std::move(u));
    }
    return f.error() == QFileDevice::NoError;
}

std::vector<Zeile> berichtZeilen(const BerichtEingaben& e)
{
    using A = Zeile::Art;
    std::vector<Zeile> z;
    // All results of every year are judged together, so the 4-out-of-5 rule can look back into
    // earlier years. b[i] belongs to e.ergebnisse[i].
    const std::vector<Bewertung> b = bewerten(e.ergebnisse, e.grenzwerte);
    for (int p = 0; p < kParameterCount; ++p) {
        const Parameter par = static_cast<Parameter>(p);
        // A parameter without a limit gets no section.
        const auto limit = e.grenzwerte.of(par);
        if (!limit)
            continue;
        QString kopf = QStringLiteral("%1: Überwachungswert %2 mg/l").arg(parameterName(par), zahl(*limit));
        if (isNitrogen(par))
            kopf += QStringLiteral(" (%1)").arg(fensterText(e.grenzwerte));
        z.push_back({A::Ueberschrift, {kopf}});
        // Holds indices of this year's results for the parameter. The stable sort orders them by
        // date and keeps input order for results on the same date.
        std::vector<int> diesesJahr;
        for (size_t i = 0; i < e.ergebnisse.size(); ++i)
            if (e.ergebnisse[i].parameter == par && e.ergebnisse[i].datum.year() == e.jahr)
                diesesJahr.push_back(static_cast<int>(i));
        std::stable_sort(diesesJahr.begin(), diesesJahr.end(),
                         [&](int x, int y) { return e.ergebnisse[x].datum < e.ergebnisse[y].datum; });
        if (diesesJahr.empty()) {
            z.push_back({A::Text, {QStringLiteral("Keine behördlichen Ergebnisse im Jahr %1.").arg(e.jahr)}});
        } else {
            z.push_back({A::Kopf, {QStringLiteral("Datum"), QStringLiteral("Wert mg/l"), QStringLiteral("Probenart"),
                                   QStringLiteral("Bewertung"), QStringLiteral("Überschreitung")}});
            for (int i : diesesJahr) {
                const Befund& r = e.ergebnisse[i];
                const Bewertung& w = b[i];
                QString urteil = urteilText(w.urteil);
                if (w.ueberToc)
                    urteil += QStringLiteral(" (4 × TOC)");
                if (w.urteil == Urteil::NichtBewertet && !w.grund.isEmpty())
                    urteil += QStringLiteral(" (%1)").arg(w.grund);
                // The exceedance is shown only for a verdict of not met, with one decimal and a
                // comma. For example, 12.34 gives "12,3 %".
                const QString prozent = w.urteil == Urteil::NichtEingehalten
                                            ? QStringLiteral("%1 %").arg(QString::number(w.ueberschreitungProzent, 'f', 1).replace(QLatin1Char('.'), QLatin1Char(',')))
                                            : QString();
                z.push_back({A::Befund, {datum(r.datum), zahl(r.wert), probenartName(r.probe), urteil, prozent}});
                // betrachtet holds the indices of the results the 4-out-of-5 rule weighed, listed
                // as "value am date".
                if (!w.betrachtet.empty()) {
                    QStringList vorher;
                    for (int j : w.betrachtet)
                        vorher << QStringLiteral("%1 am %2").arg(zahl(e.ergebnisse[j].wert), datum(e.ergebnisse[j].datum));
                    z.push_back({A::Detail, {QStringLiteral("4-aus-5-Regel: %1").arg(vorher.join(QStringLiteral("; ")))}});
                }
                if (!r.bemerkung.isEmpty())
                    z.push_back({A::Detail, {QStringLiteral("Bemerkung: %1").arg(r.bemerkung)}});
            }
        }
        // std::map keeps the months in ascending order. Each detail line gives the month, the
        // number of values and the values themselves.
        std::map<int, QStringList> proMonat;
        for (const Ueberschreitung& u : e.eigenwerte)
            if (u.parameter == par && u.datum.year() == e.jahr)
                proMonat[u.datum.month()] << QStringLiteral("%1 am %2").arg(zahl(u.wert), u.datum.toString(QStringLiteral("d.M.")));
        if (proMonat.empty()) {
            z.push_back({A::Text, {QStringLiteral("Eigenüberwachung: kein Wert über dem Überwachungswert.")}});
        } else {
            z.push_back({A::Text, {QStringLiteral("Eigenüberwachung über dem Überwachungswert:")}});
            for (const auto& [monat, werte] : proMonat)
                z.push_back({A::Detail, {QStringLiteral("%1: %2 (%3)")
                                             .arg(QString::fromUtf8(kMonate[monat - 1]))
                                             .arg(werte.size())
                                             .arg(werte.join(QStringLiteral("; ")))}});
        }
    }
    // summe counts every result of the year, including results for parameters that have no limit
    // and therefore no section above.
    const Summe s = summe(e);
    z.push_back({A::Ueberschrift, {QStringLiteral("Zusammenfassung %1").arg(e.jahr)}});
    z.push_back({A::Summe, {QStringLiteral("Behördliche Ergebnisse: %1, davon eingehalten: %2, eingehalten nach "
                                           "4-aus-5-Regel: %3, nicht eingehalten: %4, nicht bewertet: %5")
                                .arg(s.ergebnisse)
                                .arg(s.eingehalten)
                                .arg(s.nach4aus5)
                                .arg(s.nichtEingehalten)
                                .arg(s.nichtBewertet)}});
    z.push_back({A::Summe, {QStringLiteral("Werte der Eigenüberwachung über dem Überwachungswert: %1").arg(s.eigenwerte)}});
    return z;
}

Summe summe(const BerichtEingaben& e)
{
    Summe s;
    const std::vector<Bewertung> b = bewerten(e.ergebnisse, e.grenzwerte);
    for (size_t i = 0; i < b.size(); ++i) {
        if (e.ergebnisse[i].datum.year() != e.jahr)
            continue;
        ++s.ergebnisse;
        switch (b[i].urteil) {
        case Urteil::Eingehalten: ++s.eingehalten; break;
        case Urteil::EingehaltenNach4aus5: ++s.nach4aus5; break;
        case Urteil::NichtEingehalten: ++s.nichtEingehalten; break;
        case Urteil::NichtBewertet: ++s.nichtBewertet; break;
        }
    }
    for (const Ueberschreitung& u : e.eigenwerte)
        s.eigenwerte += u.datum.year() == e.jahr ? 1 : 0;
    return s;
}

int seitenzahl(const std::vector<Zeile>& zeilen)
{
    const int n = static_cast<int>(zeilen.size());
    // This is ceiling division. For example, 120 lines at 50 per page give 3 pages, and an empty
    // list still gives one page.
    return std::max(1, (n + zeilenProSeite() - 1) / zeilenProSeite());
}

void seiteZeichnen(PageCanvas& c, const BerichtEingaben& e, const std::vector<Zeile>& zeilen, int seite)
{
    using A = Zeile::Art;
    const double breite = c.logicalPage().width();
    const auto schrift = [&](int hoehe, int stil) { return c.deviceFont(c.faceName(), hoehe, stil); };
    const QFont titelSchrift = schrift(-50, FontStyle::Bold), normal = schrift(kHoehe, 0),
                fett = schrift(kHoehe, FontStyle::Bold), klein = schrift(-26, 0);
    const QColor schwarz = Qt::black;
    const double links = kRand, rechts = breite - kRand, innen = breite - 2 * kRand;
    // y runs negative downwards from the top of the logical page. Alignment 0 draws from x, and 1
    // draws right-aligned at x.
    double y = -kRand - 50;
    c.drawTextAt(links, y, titel(e.jahr), titelSchrift, 0, schwarz);
    c.drawTextAt(rechts, y, QStringLiteral("Seite %1 von %2").arg(seite).arg(seitenzahl(zeilen)), klein, 1, schwarz);
    y -= 70;
    c.drawTextAt(links, y, c.fitted(e.anlage, fett, innen), fett, 0, schwarz);
    c.painter().drawLine(QPointF(links, y - 20), QPointF(rechts, y - 20));
    // The body always starts kKopfhoehe below the top margin, whatever the header drew.
    y = -kRand - kKopfhoehe;
    // Columns of a result line: date, value (right-aligned), sample kind, verdict, exceedance.
    const double xDatum = links + 30, xWert = links + 420, xProbe = links + 470, xUrteil = links + 930,
                 xProzent = rechts;
    // Pages count from 1. The last page takes whatever lines remain.
    const int erste = (seite - 1) * zeilenProSeite();
    const int letzte = std::min<int>(static_cast<int>(zeilen.size()), erste + zeilenProSeite());
    for (int i = erste; i < letzte; ++i) {
        const Zeile& z = zeilen[i];
        y -= kZeile;
        switch (z.art) {
        case A::Ueberschrift:
            c.drawTextAt(links, y, c.fitted(z.spalten.value(0), fett, innen), fett, 0, schwarz);
            break;
        case A::Kopf:
        case A::Befund: {
            const QFont& f = z.art == A::Kopf ? fett : normal;
            c.drawTextAt(xDatum, y, z.spalten.value(0), f, 0, schwarz);
            c.drawTextAt(xWert, y, z.spalten.value(1), f, 1, schwarz);
            c.drawTextAt(xProbe, y, c.fitted(z.spalten.value(2), f, xUrteil - xProbe - 20), f, 0, schwarz);
            // The verdict is cut to leave 200 units before the right-aligned exceedance column.
            c.drawTextAt(xUrteil, y, c.fitted(z.spalten.value(3), f, xProzent - xUrteil - 200), f, 0, schwarz);
            c.drawTextAt(xProzent, y, z.spalten.value(4), f, 1, schwarz);
            break;
        }
        case A::Detail:
            c.drawTextAt(xDatum + 60, y, c.fitted(z.spalten.value(0), klein, rechts - xDatum - 60), klein, 0, schwarz);
            break;
        case A::Text:
        case A::Summe:
            c.drawTextAt(xDatum, y, c.fitted(z.spalten.value(0), normal, rechts - xDatum), normal, 0, schwarz);
            break;
        }
    }
}

QString pdfSchreiben(const QString& path, const BerichtEingaben& e, Prompt* prompt)
{
    const std::vector<Zeile> zeilen = berichtZeilen(e);
    PdfJob job;
    job.path = path;
    job.paper = kSeitenflaeche;
    job.title = titel(e.jahr);
    job.prompt = prompt;
    // The lines are built once and shared by every page callback, so the page count and each
    // page's slice come from the same list.
    return writePdf(job, 1, seitenzahl(zeilen), [&](PageCanvas& c, int seite) { seiteZeichnen(c, e, zeilen, seite); });
}

} // namespace ueberwachung
