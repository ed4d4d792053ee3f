/*
 * Computes per-parameter statistics over a date range from a file of fixed-size day records:
 * count, mean, minimum and maximum with their day, sum, and two percentiles. It also formats them
 * as table cells and semicolon-separated text. Statistik_Anzahl orders the rows by catalogue
 * group. Statistik_berechnen scans the records in sequence and needs one record for each
 * consecutive date from von. statistikErstellen fetches the months into a local file, reads the
 * settings and runs the computation. Problems are reported through the Prompt and end the scan,
 * leaving partial results.
 */
#include "reports/period/statistik.h"

#include "model/atomicfile.h"

#include "model/catalogue.h"
#include "model/cp1252.h"
#include "model/dayrecord.h"
#include "model/inifile.h"
#include "model/meldungen.h"
#include "model/prompt.h"
#include "serverlink/serverlink.h"
#include "session/arbeitsstand.h"

#include <QFile>
#include <cmath>

// Each value is clamped to its range, so a stored Druckzeilen of 0 becomes 1 and 500 becomes 200;
// missing keys take the defaults.
StatistikEinstellungen StatistikEinstellungen::read(const IniFile& ini)
{
    StatistikEinstellungen e;
    const QString s = QStringLiteral("Statistik");
    e.druckzeilen = std::clamp(ini.readInteger(s, QStringLiteral("Druckzeilen"), 50), 1, 200);
    e.bildzeilen = std::clamp(ini.readInteger(s, QStringLiteral("Bildzeilen"), 20), 1, 200);
    e.schriftgroesse = std::clamp(ini.readInteger(s, QStringLiteral("Schriftgroesse"), 8), 3, 30);
    e.druckgroesse = std::clamp(ini.readInteger(s, QStringLiteral("Druckgroesse"), 4), 2, 30);
    const QString m = QStringLiteral("Multigrafik");
    e.summenIntervalle = std::clamp(ini.readInteger(m, QStringLiteral("SummenIntervalle"), 16), 1, 1000);
    e.summenGrenze = std::clamp(ini.readInteger(m, QStringLiteral("SummenGrenze"), 90), 1, 100);
    return e;
}

// Rows follow catalogue.groupOrder, then each group's members. An index is kept only if it lies
// within 1 to kParameters, is marked and exists. gruppen counts the groups that produced at least
// one row.
QList<StatZeile> Statistik_Anzahl(const ParameterCatalogue& catalogue, const auswahl::ReportMarks& marks,
                                  int* gruppen)
{
    QList<StatZeile> zeilen;
    int n = 0;
    const QList<int>& order = catalogue.groupOrder();
    for (int i = 0; i < order.size(); ++i) {
        const int g = order[i];
        bool gezaehlt = false;
        for (int index : catalogue.members(g)) {
            if (index < 1 || index > DayRecord::kParameters || !marks[index] || !catalogue.exists(index))
                continue;
            if (!gezaehlt) {
                ++n;
                gezaehlt = true;
            }
            zeilen.append({g, index});
        }
    }
    if (gruppen)
        *gruppen = n;
    return zeilen;
}

namespace {

// Returns nullopt when the bytes at offset do not parse. rec is the caller's reused buffer and
// holds the parsed record afterwards.
std::optional<QDate> recordDate(const QByteArray& data, qsizetype offset, DayRecord& rec)
{
    if (!rec.fromBytes(data, offset))
        return std::nullopt;
    return rec.date();
}

} // namespace

// If the file is missing or cannot be opened, the result still carries the rows but is marked
// stopped; otherwise the whole file is read into memory.
StatistikErgebnis Statistik_berechnen(const QString& statdat, QDate von, QDate bis, const auswahl::ReportMarks& marks,
                                      const ParameterCatalogue& catalogue, const StatistikEinstellungen& einstellungen,
                                      Prompt& prompt)
{
    QFile f(statdat);
    if (!f.exists() || !f.open(QIODevice::ReadOnly)) {
        StatistikErgebnis e;
        e.von = von;
        e.bis = bis;
        e.gestoppt = true;
        e.zeilen = Statistik_Anzahl(catalogue, marks, &e.gruppen);
        prompt.message(QStringLiteral("Statistikdatei %1 nicht gefunden !").arg(statdat), QString(),
                       Prompt::Icon::Warning);
        return e;
    }
    return Statistik_berechnen(f.readAll(), von, bis, marks, catalogue, einstellungen, prompt);
}

StatistikErgebnis Statistik_berechnen(const QByteArray& data, QDate von, QDate bis, const auswahl::ReportMarks& marks,
                                      const ParameterCatalogue& catalogue, const StatistikEinstellungen& einstellungen,
                                      Prompt& prompt)
{
    StatistikErgebnis e;
    e.von = von;
    e.bis = bis;
    e.zeilen = Statistik_Anzahl(catalogue, marks, &e.gruppen);
    // A range that is invalid or runs backwards stops before any record is read.
    if (!von.isValid() || !bis.isValid() || bis < von) {
        e.gestoppt = true;
        prompt.message(QStringLiteral("Statistik_berechnen : Fehler 1"), QString(), Prompt::Icon::Warning);
        return e;
    }
    // n is the length of every series; 1 to 31 March gives 31.
    const int n = int(von.daysTo(bis)) + 1;
    constexpr int kSize = DayRecord::kSize;
    // Integer division ignores the trailing bytes of an incomplete record.
    const qsizetype records = data.size() / kSize;

    // Only the selected parameters are looked at; the rest of a record is never decoded twice.
    QList<int> gewaehlt;
    for (int j = 1; j <= DayRecord::kParameters; ++j)
        if (marks[j])
            gewaehlt.append(j);
    e.wetterGewaehlt = marks[1] != 0;
    for (int j : std::as_const(gewaehlt))
        e.reihen[j].fill(kMissing, n);

    // A range starting after day 1 first searches for the record of the day before and starts
    // right after it; von 15 March searches for 14 March. A range starting on the 1st starts at
    // record 0.
    qsizetype r = 0;
    DayRecord rec;
    if (von.day() >= 2) {
        const QDate vortag = von.addDays(-1);
        bool gefunden = false;
        for (; r < records; ++r) {
            if (recordDate(data, r * kSize, rec) == vortag) {
                gefunden = true;
                ++r;
                break;
            }
        }
        if (!gefunden) {
            e.gestoppt = true;
            prompt.message(QStringLiteral("Statistik_berechnen : Startdatum wurde nicht gefunden !"), QString(),
                           Prompt::Icon::Warning);
            return e;
        }
    }

    // Indexed by parameter number, so each parameter's first value sets both minimum and maximum.
    std::array<bool, 254> erster{};
    erster.fill(true);
    QDate erwartet = von;
    // Each pass takes one record, which must carry the expected date. The loop ends at the end of
    // the data, at a wrong date, or after the record dated bis.
    while (true) {
        if (r >= records) {
            prompt.message(QStringLiteral("Monatsdaten sind nicht vollständig !"), QString(), Prompt::Icon::Warning);
            break;
        }
        const std::optional<QDate> datum = recordDate(data, r * kSize, rec);
        ++r;
        if (datum != erwartet) {
            prompt.message(QStringLiteral("Falsches Datum in Statistikdatei !"), QString(), Prompt::Icon::Warning);
            break;
        }
        erwartet = erwartet.addDays(1);
        for (int j : std::as_const(gewaehlt)) {
            double v = rec.param(j);
            if (!std::isfinite(v))
                v = kMissing; // a broken number in the file counts as no value
            // The weather code is truncated: 1 or 2 counts a dry day, 3 to 7 a wet day, anything
            // else neither. For example, 2.6 becomes 2 and counts as dry.
            if (j == 1 && !isMissing(v)) {
                const double k = std::trunc(v);
                if (k == 1.0 || k == 2.0)
                    ++e.trockenTage;
                else if (k >= 3.0 && k <= 7.0)
                    ++e.nasseTage;
            }
            // Because the dates are consecutive, tageGelesen equals the day's offset from von.
            e.reihen[j][e.tageGelesen] = v;
            if (isMissing(v))
                continue;
            StatWert& w = e.werte[j];
            ++w.anzahl;
            // The comparisons are strict, so on ties the earliest day is kept.
            if (erster[j] || v < w.minimum) {
                w.minimum = v;
                w.minTag = datum->day();
                w.minMonat = datum->month();
            }
            if (erster[j] || v > w.maximum) {
                w.maximum = v;
                w.maxTag = datum->day();
                w.maxMonat = datum->month();
            }
            erster[j] = false;
            w.summe += v;
        }
        ++e.tageGelesen;
        if (*datum >= bis)
            break;
    }
    if (e.tageGelesen == 0)
        e.gestoppt = true;

    for (int j : std::as_const(gewaehlt)) {
        StatWert& w = e.werte[j];
        // With no values, mittel keeps its initial value.
        if (w.anzahl > 0)
            w.mittel = w.summe / w.anzahl;
        // The percentiles look only at the days read; the rest of the series is missing anyway.
        const Summenhaeufigkeit t =
            SumHauf(e.reihen[j], einstellungen.summenIntervalle, double(einstellungen.summenGrenze));
        w.p50 = t.p50;
        w.pOben = t.pOben;
    }
    // Shown only when weather is selected and some days read had no dry or wet code.
    if (e.wetterGewaehlt && e.trockenTage + e.nasseTage != e.tageGelesen)
        MeldungInfo(QStringLiteral("Statistik über %1 Tage. %2 TW-Tage.").arg(e.tageGelesen).arg(e.trockenTage));
    return e;
}

QStringList statistikSpaltentitel(int grenze)
{
    return {QStringLiteral("Anz."), QStringLiteral("Mit."), QStringLiteral("Min."), QStringLiteral("Max."),
            QStringLiteral("Sum."), QStringLiteral("P50"), QStringLiteral("P%1").arg(grenze)};
}

// Always returns seven cells; with a count of zero, six dash placeholders follow. The sum cell
// stays empty unless the parameter's summary rows include sums, and the percentiles always have
// two decimals.
QStringList statistikZellen(const StatWert& w, const ParameterCatalogue& catalogue, int index)
{
    QStringList z{QString::number(w.anzahl)};
    if (w.anzahl <= 0) {
        for (int i = 0; i < 6; ++i)
            z << QStringLiteral("    ----  ");
        return z;
    }
    const ParameterDef& def = catalogue.byIndex(index);
    const int d = def.decimals;
    z << formatValue(w.mittel, 10, d) << formatValue(w.minimum, 10, d) << formatValue(w.maximum, 10, d);
    z << ((def.summaryRows & SummarySumme) ? formatValue(w.summe, 10, d) : QString());
    z << formatValue(w.p50, 10, 2) << formatValue(w.pOben, 10, 2);
    return z;
}

// One header line plus one line per result row, with cells trimmed and joined by ';'.
QStringList statistikText(const StatistikErgebnis& e, const ParameterCatalogue& catalogue, int grenze)
{
    QStringList lines;
    lines << (QStringList{QStringLiteral("Gruppe"), QStringLiteral("Parameter"), QStringLiteral("Einheit")}
              + statistikSpaltentitel(grenze))
                 .join(QLatin1Char(';'));
    for (const StatZeile& z : e.zeilen) {
        const ParameterDef& def = catalogue.byIndex(z.index);
        QStringList cells{catalogue.groupName(z.gruppe).trimmed(), def.name.trimmed(), def.unit.trimmed()};
        for (const QString& c : statistikZellen(e.werte[z.index], catalogue, z.index))
            cells << c.trimmed();
        lines << cells.join(QLatin1Char(';'));
    }
    return lines;
}

// Lines are joined with CRLF plus a final CRLF, encoded as Windows-1252 and written as a whole.
// Returns the error text, empty on success.
QString statistikAlsText(const StatistikErgebnis& e, const ParameterCatalogue& catalogue, int grenze,
                         const QString& path)
{
    const QStringList lines = statistikText(e, catalogue, grenze);
    const QByteArray bytes = cp1252::encode(lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
    QString error;
    writeFileWhole(path, bytes, error);
    return error;
}

// Fetches the months from von's month through bis's month, each given as its first day. A negative
// link error returns at once, with no settings read and nothing computed.
StatistikLauf statistikErstellen(Arbeitsstand& stand, QDate von, QDate bis)
{
    StatistikLauf l;
    const QString statdat = ServerLink::localPath(QStringLiteral("STATDAT.ZZZ"));
    l.linkFehler = stand.link().Monate_Lesen(statdat, QDate(von.year(), von.month(), 1), QDate(bis.year(), bis.month(), 1));
    if (l.linkFehler < 0)
        return l;
    l.einstellungen = StatistikEinstellungen::read(stand.tarologIni());
    l.ergebnis = Statistik_berechnen(statdat, von, bis, stand.auswahl().marks, stand.katalog(), l.einstellungen, stand.prompt());
    return l;
}
