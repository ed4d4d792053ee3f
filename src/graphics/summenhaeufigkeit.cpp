/*
 * Formats the cumulative-frequency tables as text grids and passes them to the report engine or to
 * a spreadsheet. uebersicht() and stufen() build the comma-decimal grids. exportGrid() stacks them
 * into a fixed 300 × 7 grid, which exportieren() writes. drucken() opens a job, declares variables
 * and fields, then prints the overview of every curve followed by one curve's interval table.
 * entwerfen() declares the same names with sample values and opens the designer.
 */
#include "graphics/summenhaeufigkeit.h"

#include "model/prompt.h"
#include "output/reportengine.h"

namespace summenhaeufigkeit {

namespace {

// Fixed decimals with a decimal comma, for example 7.6 with 2 gives "7,60".
QString fest(double v, int dezimalen)
{
    return QString::number(v, 'f', dezimalen).replace(QLatin1Char('.'), QLatin1Char(','));
}

// Numbers go to the engine in decimal with a point; the project formats them.
QString roh(double v)
{
    // Six fixed decimals with a point, for example 7.6 gives "7.600000".
    return QString::number(v, 'f', 6);
}

// Called before the print starts and again after the options dialog, with the chosen curve's name
// as AktParam.
void variablen(ReportEngine& ll, int job, const Tabellen& t, const QString& aktParam)
{
    ll.LlDefineVariableExtA(job, QStringLiteral("Zeitraum"), t.zeitraum, ll::kText);
    ll.LlDefineVariableExtA(job, QStringLiteral("Betreiber_Klärwerk"), t.betreiber, ll::kText);
    ll.LlDefineVariableExtA(job, QStringLiteral("AnzStufen"), QString::number(t.intervalle), ll::kNumeric);
    ll.LlDefineVariableExtA(job, QStringLiteral("PercentLimit"), QString::number(t.grenze), ll::kNumeric);
    ll.LlDefineVariableExtA(job, QStringLiteral("AktParam"), aktParam, ll::kText);
}

void uebersichtFelder(ReportEngine& ll, int job, const QString& name, double mn, double mx, double mit, double anz,
                      double perc)
{
    ll.LlDefineFieldExtA(job, QStringLiteral("ParamName"), name, ll::kText);
    ll.LlDefineFieldExtA(job, QStringLiteral("MinWert"), roh(mn), ll::kNumeric);
    ll.LlDefineFieldExtA(job, QStringLiteral("MaxWert"), roh(mx), ll::kNumeric);
    ll.LlDefineFieldExtA(job, QStringLiteral("MitWert"), roh(mit), ll::kNumeric);
    ll.LlDefineFieldExtA(job, QStringLiteral("Anzahl"), roh(anz), ll::kNumeric);
    ll.LlDefineFieldExtA(job, QStringLiteral("Percentil"), roh(perc), ll::kNumeric);
}

void stufenFelder(ReportEngine& ll, int job, const QString& name, int stufe, double anz, double summe, double grenze,
                  double prozent)
{
    ll.LlDefineFieldExtA(job, QStringLiteral("ParamName"), name, ll::kText);
    ll.LlDefineFieldExtA(job, QStringLiteral("T2_Stufe"), QString::number(stufe), ll::kNumeric);
    ll.LlDefineFieldExtA(job, QStringLiteral("T2_Anzahl"), roh(anz), ll::kNumeric);
    ll.LlDefineFieldExtA(job, QStringLiteral("T2_Summe"), roh(summe), ll::kNumeric);
    ll.LlDefineFieldExtA(job, QStringLiteral("T2_Grenzwert"), roh(grenze), ll::kNumeric);
    ll.LlDefineFieldExtA(job, QStringLiteral("T2_Prozent"), roh(prozent), ll::kNumeric);
}

} // namespace

QList<QStringList> uebersicht(const Tabellen& t)
{
    QList<QStringList> r;
    r << QStringList{QString(), QStringLiteral("Min."), QStringLiteral("Max."), QStringLiteral("Mit."),
                     QStringLiteral("Anz."), QStringLiteral("%1 % - Wert").arg(t.grenze)};
    for (const Kurve& k : t.kurven) {
        const statistik::Grundwerte& s = k.tabelle.basis;
        // A curve without values leaves min, max and mean empty and shows zero for the count and
        // the percentile.
        if (s.anzahl == 0)
            r << QStringList{k.name, QString(), QString(), QString(), fest(0, 2), fest(0, 2)};
        else
            r << QStringList{k.name, fest(s.minimum, 2), fest(s.maximum, 2), fest(s.mittel, 2), fest(s.anzahl, 2),
                             fest(k.tabelle.pOben, 2)};
    }
    return r;
}

QList<QStringList> stufen(const Tabellen& t, int kurve)
{
    QList<QStringList> r;
    r << QStringList{QStringLiteral("Stufe #"), QStringLiteral("Grenzwert"), QStringLiteral("Anzahl"),
                     QStringLiteral("Summe"), QStringLiteral(" % ")};
    // A curve index out of range yields only the header.
    if (kurve < 0 || kurve >= t.kurven.size())
        return r;
    const statistik::SummenTabelle& tab = t.kurven[kurve].tabelle;
    for (qsizetype k = 0; k < tab.obergrenze.size(); ++k)
        r << QStringList{QString::number(k + 1), fest(tab.obergrenze[k], 1), fest(tab.anzahl[k], 0), fest(tab.kumuliert[k], 1),
                         fest(tab.prozent[k], 1)};
    return r;
}

QList<QStringList> exportGrid(const Tabellen& t)
{
    QList<QStringList> grid;
    // The grid is pre-filled with empty texts so that unused cells stay empty.
    for (int z = 0; z < kExportZeilen; ++z) {
        QStringList zeile;
        for (int s = 0; s < kExportSpalten; ++s)
            zeile << QString();
        grid << zeile;
    }
    const QList<QStringList> ueb = uebersicht(t);
    for (int i = 0; i < t.kurven.size(); ++i) {
        // Each curve takes K + 3 rows: the overview header, its row, the interval header and K
        // interval rows. With K = 16, curve 2 starts at row 38. setze() drops anything beyond row
        // 300 or column 7.
        const int start = i * (t.intervalle + 3);
        auto setze = [&](int zeile, int spalte, const QString& v) {
            if (zeile >= 0 && zeile < kExportZeilen && spalte >= 0 && spalte < kExportSpalten)
                grid[zeile][spalte] = v;
        };
        for (int s = 0; s < 6; ++s) {
            setze(start, s, ueb[0][s]);
            // ueb[i + 1] is curve i's row, because row 0 is the header.
            setze(start + 1, s, ueb[i + 1][s]);
        }
        const QList<QStringList> st = stufen(t, i);
        for (int z = 0; z < st.size(); ++z)
            for (int s = 0; s < 5; ++s)
                setze(start + 2 + z, s + 1, st[z][s]);
    }
    return grid;
}

int drucken(ReportEngine& ll, QObject* window, const Tabellen& t, int kurve, Prompt& prompt)
{
    const int job = ll.LlJobOpen(-1);
    if (job <= 0) {
        prompt.message(QStringLiteral("Job kann nicht erzeugt werden !"));
        // A job of zero returns ll::kErrBadJob; a negative job is returned as the code itself.
        return job <= 0 ? (job == 0 ? ll::kErrBadJob : job) : 0;
    }
    const QString akt = (kurve >= 0 && kurve < t.kurven.size()) ? t.kurven[kurve].name : QString();
    ll.LlDefineVariableStart(job);
    variablen(ll, job, t, akt);
    ll.LlDefineFieldStart(job);
    // Fields are declared with empty values before the project is opened.
    uebersichtFelder(ll, job, QString(), 0, 0, 0, 0, 0);
    stufenFelder(ll, job, QString(), 0, 0, 0, 0, 0);
    // A negative result here closes the job and returns that code.
    int rc = ll.LlPrintWithBoxStartA(job, ll::kProjectList, kProjekt, ll::kPrintPreview, 0, window,
                                     QStringLiteral("Optionen"));
    if (rc < 0) {
        ll.LlJobClose(job);
        return rc;
    }
    ll.LlPrintSetOption(job, 13, 2);
    ll.LlPrintSetOption(job, 0, -32768);
    // A cancel in the options dialog ends the print and returns ll::kErrUserAborted.
    if (ll.LlPrintOptionsDialogA(job, window, QStringLiteral("Drucker einstellen")) == ll::kErrUserAborted) {
        ll.LlPrintEnd(job, 0);
        ll.LlJobClose(job);
        return ll::kErrUserAborted;
    }
    variablen(ll, job, t, akt);
    // Only the overview table is enabled first, with one record per curve; a curve without values
    // passes 0 for min and max.
    ll.LlPrintEnableObjectA(job, QStringLiteral(":T_Uebersicht"), -1);
    ll.LlPrintEnableObjectA(job, QStringLiteral(":T2"), 0);
    ll.LlPrint(job);
    for (const Kurve& k : t.kurven) {
        const statistik::Grundwerte& s = k.tabelle.basis;
        uebersichtFelder(ll, job, k.name, s.anzahl == 0 ? 0 : s.minimum, s.anzahl == 0 ? 0 : s.maximum, s.mittel, s.anzahl,
                         k.tabelle.pOben);
        ll.LlPrintFields(job);
    }
    // The interval table then takes over for the chosen curve's K rows; an invalid index prints
    // none.
    ll.LlPrintEnableObjectA(job, QStringLiteral(":T_Uebersicht"), 0);
    ll.LlPrintEnableObjectA(job, QStringLiteral(":T2"), -1);
    if (kurve >= 0 && kurve < t.kurven.size()) {
        const statistik::SummenTabelle& tab = t.kurven[kurve].tabelle;
        for (qsizetype k = 0; k < tab.obergrenze.size(); ++k) {
            stufenFelder(ll, job, akt, int(k + 1), tab.anzahl[k], tab.kumuliert[k], tab.obergrenze[k], tab.prozent[k]);
            ll.LlPrintFields(job);
        }
    }
    ll.LlPrintEnd(job, 0);
    // After the preview the job is closed and 0 is returned, whatever LlPrintEnd or the preview
    // reported.
    ll.LlPreviewDisplayA(job, kProjekt, QString(), window);
    ll.LlJobClose(job);
    return 0;
}

int entwerfen(ReportEngine& ll, QObject* window, Prompt& prompt)
{
    const int job = ll.LlJobOpen(-1);
    // Unlike drucken(), any job of zero or below returns ll::kErrBadJob.
    if (job <= 0) {
        prompt.message(QStringLiteral("Job kann nicht erzeugt werden !"));
        return ll::kErrBadJob;
    }
    Tabellen beispiel;
    beispiel.zeitraum = QStringLiteral("2024");
    beispiel.betreiber = QStringLiteral("Musterstadt / Musterkreis");
    ll.LlDefineVariableStart(job);
    variablen(ll, job, beispiel, QStringLiteral("Lufttemperatur"));
    ll.LlDefineFieldStart(job);
    // Fixed sample numbers give each field a value in the designer.
    uebersichtFelder(ll, job, QStringLiteral("Lufttemperatur"), -22.5, 15.3, 7.6, 31, 12.6);
    stufenFelder(ll, job, QStringLiteral("Lufttemperatur"), 1, 5, 17, 13.8, 96.3);
    // The job is closed whatever the designer returns, and its result is passed on.
    const int rc = ll.LlDefineLayoutA(job, window, QStringLiteral("Summenhäufigkeit"), ll::kProjectList, kProjekt);
    ll.LlJobClose(job);
    return rc;
}

} // namespace summenhaeufigkeit

#include "output/excel.h"

namespace summenhaeufigkeit {

// Copies the export grid cell by cell into a Grid of the same size and returns the writer's
// result.
bool exportieren(const Tabellen& t, const QString& datei, Prompt& prompt)
{
    Grid grid(kExportZeilen, kExportSpalten);
    const QList<QStringList> g = exportGrid(t);
    for (int z = 0; z < g.size(); ++z)
        for (int s = 0; s < g[z].size(); ++s)
            grid.setCell(z, s, g[z][s]);
    return Grid_nach_XLS(grid, datei, prompt);
}

} // namespace summenhaeufigkeit
