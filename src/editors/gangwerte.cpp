/*
 * Reads, edits and writes hydrograph series files as tables of string rows: kKopfzeilen header
 * rows for the name, the column titles and the units, followed by data rows of date, time and
 * value. laden and speichern go through the grid file reader and writer, and the editing helpers
 * change the Tabelle in memory. reiheLesen turns a loaded table into time and value points for the
 * viewer and counts the data rows it cannot read.
 */
#include "editors/gangwerte.h"
#include "output/grid.h"
#include "model/numtext.h"

#include <QFile>

#include <cmath>

namespace ganglinie {

QString nameBereinigen(const QString& name)
{
    // Beyond ASCII letters, digits, the blank and the dot, only these six umlauts are kept.
    // Example: "pH/Wert" becomes "pH_Wert".
    static const QString umlaute = QStringLiteral("ÄÖÜäöü");
    QString out = name.trimmed();
    for (QChar& c : out) {
        const char16_t u = c.unicode();
        const bool erlaubt = u == ' ' || u == '.' || (u >= '0' && u <= '9') || (u >= 'A' && u <= 'Z')
                             || (u >= 'a' && u <= 'z') || umlaute.contains(c);
        if (!erlaubt)
            c = QLatin1Char('_');
    }
    return out;
}

QString dateiname(const QString& name, const QDate& heute)
{
    // The yyyyMM part of heute gives one file per name and month.
    return QStringLiteral("Ganglinie_%1_%2.txt").arg(name, heute.toString(QStringLiteral("yyyyMM")));
}

Tabelle neueTabelle(const QString& name, const QString& einheit)
{
    // Row 0 carries the name, row 1 the column titles and row 2 the units. Since kKopfzeilen is 3,
    // the fourth row is the first data row.
    return Tabelle{{name, QStringLiteral("-"), QStringLiteral("-")},
                   {QStringLiteral("Datum"), QStringLiteral("Zeit"), QStringLiteral("Wert")},
                   {QStringLiteral("d"), QStringLiteral("h"), einheit},
                   {QString(), QString(), QString()}};
}

std::optional<Tabelle> laden(const QString& pfad, Prompt& prompt)
{
    QFile f(pfad);
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    // Sized once from the line count: a grid grown row by row copies itself at every row.
    qsizetype zeilen = 0;
    while (!f.atEnd()) {
        f.readLine();
        ++zeilen;
    }
    f.close();
    // The grid gets one row more than the file has lines, but never more than kGridMaxRows.
    Grid grid(int(std::min<qsizetype>(zeilen + 1, kGridMaxRows)), kSpalten);
    if (!Grid_laden_ab(grid, pfad, QLatin1Char('\t'), 0, 0, prompt))
        return std::nullopt;
    Tabelle t;
    const int spalten = std::min(grid.colCount(), kSpalten);
    for (int r = 0; r < grid.rowCount(); ++r) {
        QStringList zellen;
        // Every row has at least three cells, so date, time and value can always be addressed;
        // empty cells after the third are dropped.
        for (int c = 0; c < std::max(spalten, 3); ++c)
            zellen.append(grid.cell(r, c));
        while (zellen.size() > 3 && zellen.back().isEmpty())
            zellen.removeLast();
        t.append(zellen);
    }
    // Blank rows at the end are trimmed down to a single data row, and short files are padded up
    // to it, so a row at index kKopfzeilen always exists.
    while (t.size() > kKopfzeilen + 1 && t.back().join(QString()).trimmed().isEmpty())
        t.removeLast();
    while (t.size() < kKopfzeilen + 1)
        t.append(QStringList{QString(), QString(), QString()});
    return t;
}

bool speichern(const QString& pfad, const Tabelle& t, Prompt& prompt)
{
    // The grid is as wide as the longest row and has at least three columns; a shorter row sets
    // only its own cells.
    int spalten = 3;
    for (const QStringList& z : t)
        spalten = std::max<int>(spalten, int(z.size()));
    Grid grid(int(t.size()), spalten);
    for (int r = 0; r < t.size(); ++r)
        for (int c = 0; c < t[r].size(); ++c)
            grid.setCell(r, c, t[r][c]);
    return Grid_speichern_ab(grid, pfad, QLatin1Char('\t'), 0, 0, prompt);
}

std::optional<QDate> datumLesen(const QString& text)
{
    // The form with two-digit day and month is tried first, then the form without leading zeros.
    const QDate d = QDate::fromString(text.trimmed(), QStringLiteral("dd.MM.yyyy"));
    if (d.isValid())
        return d;
    const QDate d2 = QDate::fromString(text.trimmed(), QStringLiteral("d.M.yyyy"));
    return d2.isValid() ? std::optional<QDate>(d2) : std::nullopt;
}

std::optional<QTime> zeitLesen(const QString& text)
{
    // The first format that reads the trimmed text is returned; seconds are accepted only by the
    // last one.
    for (const char* f : {"hh:mm", "h:mm", "hh:mm:ss"}) {
        const QTime t = QTime::fromString(text.trimmed(), QString::fromLatin1(f));
        if (t.isValid())
            return t;
    }
    return std::nullopt;
}

std::optional<int> zeileAnfuegen(Tabelle& t, int zeile, int minuten, QDate& datum)
{
    // Header rows and indices past the end are refused.
    if (zeile < kKopfzeilen || zeile >= t.size())
        return std::nullopt;
    const auto zeit = zeitLesen(t[zeile].value(1));
    if (!zeit)
        return std::nullopt;
    // The step is added to the minutes since midnight; a sum of a day or more moves datum on by
    // whole days and keeps the remainder. Example: 23:50 plus 20 minutes gives 00:10 of the next
    // day.
    const int neu = zeit->msecsSinceStartOfDay() / 60000 + minuten;
    if (neu >= 24 * 60)
        datum = datum.addDays(neu / (24 * 60));
    const QTime neueZeit = QTime(0, 0).addSecs((neu % (24 * 60)) * 60);
    // The new row takes datum, not the date of row zeile, and its value cell stays empty.
    t.insert(zeile + 1, QStringList{datum.toString(QStringLiteral("dd.MM.yyyy")), neueZeit.toString(QStringLiteral("hh:mm")), QString()});
    return zeile + 1;
}

int datumsformatReparieren(Tabelle& t)
{
    int n = 0;
    for (int r = kKopfzeilen; r < t.size(); ++r) {
        const QString alt = t[r].value(0);
        if (alt.trimmed().isEmpty() || datumLesen(alt))
            continue;
        // A shorter text cannot hold year, month and day at the fixed positions.
        if (alt.size() < 10)
            continue;
        // The parts are taken by position, so whatever separators stood between them are replaced
        // by dots.
        const QString neu = alt.mid(8, 2) + QLatin1Char('.') + alt.mid(5, 2) + QLatin1Char('.') + alt.left(4);
        // The cell is replaced only when the rebuilt text reads as a date.
        if (datumLesen(neu)) {
            t[r][0] = neu;
            ++n;
        }
    }
    return n;
}

bool letztesDatumFehlerhaft(const Tabelle& t)
{
    // A table of header rows alone has no data row to check.
    if (t.size() <= kKopfzeilen)
        return false;
    const QString d = t.back().value(0);
    // An empty date in the last row does not count as faulty.
    return !d.trimmed().isEmpty() && !datumLesen(d);
}

std::optional<Reihe> reiheLesen(const QString& pfad, Prompt& prompt)
{
    const auto t = laden(pfad, prompt);
    if (!t)
        return std::nullopt;
    Reihe r;
    // value() returns an empty string for a missing row or cell, so a short table gives an empty
    // name, kind and unit instead of failing.
    r.name = t->value(0).value(0);
    r.art = t->value(1).value(2);
    r.einheit = t->value(2).value(2);
    for (int i = kKopfzeilen; i < t->size(); ++i) {
        const QStringList& z = t->at(i);
        // Fully blank rows are skipped and are not counted as faulty.
        if (z.join(QString()).trimmed().isEmpty())
            continue;
        const auto d = datumLesen(z.value(0));
        const auto zeit = zeitLesen(z.value(1));
        const auto v = numtext::parseDecimal(z.value(2));
        // A row without a readable date, a readable time or a finite value is counted in
        // fehlerhafteZeilen and left out.
        if (!d || !zeit || !v || !std::isfinite(*v)) {
            ++r.fehlerhafteZeilen;
            continue;
        }
        r.punkte.append({QDateTime(*d, *zeit), *v});
    }
    return r;
}

} // namespace ganglinie
