/*
 * Edits one year's quality-assurance values in a grid. Row 0 holds the dates, rows 1–12 hold an EM
 * and an LM row for each of six substances, and row 13 holds the remarks label; comparison k sits
 * in column k+1. Formular fetches the year's file through the server link, either as a binary
 * Jahressatz or as tab-separated text depending on an ini flag, then saves it locally and sends it
 * back. In text mode it can also export a spreadsheet. Remarks for each comparison travel as
 * separate cp1252 line files, and AQS_Seite draws the grid and the remarks on one page.
 */
#include "editors/aqs.h"
#include "editors/bemerkungen.h"
#include "output/excel.h"
#include "output/grid.h"
#include "model/binio.h"
#include "model/cp1252.h"
#include "model/inifile.h"
#include "model/numtext.h"
#include "model/prompt.h"
#include "model/workdir.h"
#include "output/fontslots.h"
#include "output/pagewriter.h"
#include "serverlink/serverlink.h"

#include <QFile>

#include <cmath>

namespace aqs {

namespace {
const char* const kStoffe[] = {"BSB", "CSB", "NH4-N", "NO3-N", "NO2-N", "P-Ges"};
} // namespace

// Substance s uses row 1+2s (name and EM) and row 2+2s (LM, blank name); for example, NH4-N (s=2)
// uses rows 5 and 6.
void beschriften(Gitter& g)
{
    g[0][0] = QStringLiteral("         Datum >>");
    for (int s = 0; s < 6; ++s) {
        g[1 + 2 * s][0] = QString::fromUtf8(kStoffe[s]);
        g[2 + 2 * s][0].clear();
        g[1 + 2 * s][1] = QStringLiteral("EM");
        g[2 + 2 * s][1] = QStringLiteral("LM");
    }
    g[13][0] = QStringLiteral("Bemerkungen");
}

// Labels in columns 0–1 and row 13 stay; the dates in row 0 and all values are cleared.
void werteLeeren(Gitter& g)
{
    for (int r = 0; r <= 12; ++r)
        for (int c = 2; c < kSpalten; ++c)
            g[r][c].clear();
}

// Values of 0.01 or below, and non-finite values, show as empty; anything else gets one decimal
// with a comma, so 7.26 becomes "7,3".
QString wertText(double v)
{
    if (!std::isfinite(v) || v <= 0.01)
        return QString();
    return QString::number(v, 'f', 1).replace(QLatin1Char('.'), QLatin1Char(','));
}

// Values are flat, with 12 per comparison: row r of comparison k comes from index (k-1)*12 +
// (r-1), so k=2, r=3 reads index 14.
void ausSatz(Gitter& g, const Jahressatz& s)
{
    for (int k = 1; k <= kVergleiche; ++k) {
        g[0][k + 1] = s.datum[k - 1];
        for (int r = 1; r <= 12; ++r)
            g[r][k + 1] = wertText(s.werte[(k - 1) * 12 + (r - 1)]);
    }
}

// Reverses ausSatz. Dates are cut to kDatumKapazitaet characters, and unparsable or non-finite
// cells become 0, which wertText shows as empty again. Row 13 is not stored.
Jahressatz inSatz(const Gitter& g)
{
    Jahressatz s;
    for (int k = 1; k <= kVergleiche; ++k) {
        s.datum[k - 1] = g[0][k + 1].left(kDatumKapazitaet);
        for (int r = 1; r <= 12; ++r) {
            const auto v = numtext::parseDecimal(g[r][k + 1]);
            s.werte[(k - 1) * 12 + (r - 1)] = v && std::isfinite(*v) ? *v : 0.0;
        }
    }
    return s;
}

Grid alsGrid(const Gitter& g)
{
    Grid grid(kZeilen, kSpalten);
    for (int r = 0; r < kZeilen; ++r)
        for (int c = 0; c < kSpalten; ++c)
            grid.setCell(r, c, g[r][c]);
    return grid;
}

void ausGrid(Gitter& g, const Grid& grid)
{
    for (int r = 0; r < kZeilen; ++r)
        for (int c = 0; c < kSpalten; ++c)
            g[r][c] = grid.cell(r, c);
}

// The spreadsheet name carries the year, so each year exports to its own file.
QString tabellenname(int year) { return QStringLiteral("AQS-Werte_%1.XLS").arg(year); }

Formular::Formular(ServerLink& link, Prompt& prompt, IniFile& tarolog) : m_link(link), m_prompt(prompt), m_ini(tarolog)
{
    beschriften(gitter);
}

// If the key is absent, the flag is false, which means the binary format.
void Formular::einstellungLesen() { m_text = m_ini.readBool(QStringLiteral("AQS"), QStringLiteral("Textdatei"), false); }

// Returns false only when the user agreed to save and the save failed; the mode then stays as it
// was. Declining the question discards the changes. After switching, the loaded year is reloaded
// in the new format.
bool Formular::textModusSetzen(bool on)
{
    if (on == m_text)
        return true;
    // Saving after the switch would write the binary year's values as the text file (and its
    // spreadsheet) without a word; the changes belong to the file they were loaded from.
    if (geaendert && m_jahr > 0) {
        if (m_prompt.question(QStringLiteral("Änderungen werden nicht automatisch gespeichert. Jetzt speichern ?")) && !speichern())
            return false;
        geaendert = false;
    }
    m_ini.writeBool(QStringLiteral("AQS"), QStringLiteral("Textdatei"), on);
    m_text = on;
    if (m_jahr > 0)
        laden(m_jahr);
    return true;
}

// Pending changes of the previous year are saved first. m_jahr takes the new year before the
// transfer, whatever its outcome. A missing file clears the values, while a failed transfer leaves
// the grid as it was.
void Formular::laden(int year)
{
    if (geaendert && m_jahr > 0)
        speichern();
    geaendert = false;
    m_jahr = year;
    const QString name = jahresdatei(year, m_text);
    const QString pfad = WorkDir::file(name);
    const Dateiergebnis datei = m_link.DateiHolen(name, {}, QDate(year, 1, 1));
    if (datei.fehlt) {
        m_prompt.message(QStringLiteral("AQS-Datei von %1 noch nicht vorhanden !").arg(year));
        werteLeeren(gitter);
        return;
    }
    if (!datei.ok) {
        m_prompt.message(QStringLiteral("AQS-Datei konnte nicht übertragen werden !\r\n%1").arg(datei.grund));
        return;
    }
    if (m_text) {
        Grid grid = alsGrid(gitter);
        // The grid starts as a copy of the current cells, and the file's contents go back into
        // gitter only if reading succeeds.
        if (Grid_laden_ab(grid, pfad, QLatin1Char('\t'), 0, 0, m_prompt))
            ausGrid(gitter, grid);
        return;
    }
    // The binary year is parsed from the fetched bytes, not reread from disk.
    if (const auto s = Jahressatz::fromBytes(datei.wert)) {
        ausSatz(gitter, *s);
    } else {
        // A truncated file is no year of values; the grid must not show half of one.
        m_prompt.message(QStringLiteral("AQS-Datei von %1 ist beschädigt !").arg(year));
        werteLeeren(gitter);
    }
}

// Writes the local file in the current format and then sends it. The binary file is dated 1
// January of its year, the text file today. geaendert is cleared only after both steps succeed.
bool Formular::speichern()
{
    const QString name = jahresdatei(m_jahr, m_text);
    if (m_text) {
        // The shared writer names the file in its own message when the disk refuses.
        if (!Grid_speichern_ab(alsGrid(gitter), WorkDir::file(name), QLatin1Char('\t'), 0, 0, m_prompt))
            return false;
    } else if (!bemerkungen::dateiSchreiben(WorkDir::file(name), inSatz(gitter).toBytes())) {
        m_prompt.message(QStringLiteral("Kann AQS-Datei nicht speichern !"));
        return false;
    }
    const QDate datum = m_text ? QDate::currentDate() : QDate(m_jahr, 1, 1);
    const Dateiergebnis gesendet = m_link.ArbeitsdateiSenden(name, {}, datum);
    if (!gesendet.ok) {
        m_prompt.message(QStringLiteral("AQS-Daten konnten nicht übertragen werden !\r\n%1").arg(gesendet.grund));
        return false;
    }
    m_prompt.message(QStringLiteral("AQS-Datei gespeichert."));
    geaendert = false;
    // The spreadsheet export happens only in text mode, and only when an export directory is set.
    if (m_text && !exportverzeichnis.isEmpty())
        Grid_nach_XLS(alsGrid(gitter), exportverzeichnis + tabellenname(m_jahr), m_prompt);
    return true;
}

// A missing file means no remark and yields an empty list; a failed transfer yields nullopt. For
// example, "a\r\nb\r\n" becomes ["a", "b"], because the final newline's empty line is dropped.
std::optional<QStringList> Formular::bemerkungHolen(int k)
{
    // Without a loaded year there is no file to ask for (the request would only wait).
    if (m_jahr <= 0)
        return std::nullopt;
    const QString name = bemerkungsdatei(m_jahr, k);
    const Dateiergebnis datei = m_link.DateiHolen(name, {}, QDate(m_jahr, 1, 1));
    if (datei.fehlt)
        return QStringList{};
    if (!datei.ok)
        return std::nullopt;
    QString t = cp1252::decode(datei.wert);
    t.remove(QLatin1Char('\r'));
    QStringList zeilen = t.split(QLatin1Char('\n'));
    if (!zeilen.isEmpty() && zeilen.back().isEmpty())
        zeilen.removeLast();
    return zeilen;
}

bool Formular::bemerkungSenden(int k, const QStringList& zeilen)
{
    const QString name = bemerkungsdatei(m_jahr, k);
    QByteArray bytes;
    // Every line ends in CRLF, which bemerkungHolen strips again, so a list survives the round
    // trip.
    for (const QString& z : zeilen)
        bytes += cp1252::encode(z) + "\r\n";
    if (!bemerkungen::dateiSchreiben(WorkDir::file(name), bytes)) {
        m_prompt.message(QStringLiteral("Kann Bemerkung nicht speichern !"));
        return false;
    }
    const Dateiergebnis gesendet = m_link.ArbeitsdateiSenden(name, {}, QDate(m_jahr, 1, 1));
    if (!gesendet.ok)
        m_prompt.message(QStringLiteral("AQS-Bemerkung konnte nicht übertragen werden !\r\n%1").arg(gesendet.grund));
    return gesendet.ok;
}

// A part name that is blank after trimming is left out of the line.
QString anlagenzeile(const QString& anlage, const QString& teilanlage, const QString& landkreis)
{
    if (!teilanlage.trimmed().isEmpty())
        return QStringLiteral("%1 -- Teilanlage %2 / Landkreis %3").arg(anlage, teilanlage.trimmed(), landkreis);
    return QStringLiteral("%1 / Landkreis %2").arg(anlage, landkreis);
}

void AQS_Seite(PageCanvas& canvas, const Gitter& g, const Druckdaten& d)
{
    // The page counts y downwards from the top; the canvas upwards. Text stands on its y.
    auto text = [&](double x, double y, const QString& t, int hoehe, int stil, bool rechts = false) {
        // Because text stands on its y and the canvas counts upwards, the baseline passed is -(y +
        // hoehe).
        DC_Textausgabe(canvas, x, -(y + hoehe), t, hoehe, rechts, 0, stil);
    };
    const int s = 40;
    text(600, 150, QStringLiteral("AQS-Werte für %1").arg(d.jahr), 50, FontStyle::Bold | FontStyle::Underline);
    text(100, 230, d.anlagenzeile, 40, FontStyle::Bold);
    text(100, 350, QStringLiteral("Datum -->"), 40, 0);
    for (int k = 1; k <= kVergleiche; ++k)
        text(300 + 200 * (k - 1), 350, g[0][k + 1], 40, FontStyle::Bold);
    // y restarts for each comparison so all columns share the same rows. After the 12 rows, with
    // an extra gap after each LM row, y ends at 430 + 18·40 = 1150.
    int y = 430;
    for (int k = 1; k <= kVergleiche; ++k) {
        y = 430;
        for (int r = 1; r <= 12; ++r) {
            // Names and EM/LM labels are drawn only on the first pass, because the later columns
            // reuse the same rows.
            if (r % 2 == 1 && k == 1)
                text(100, y, g[r][0], 40, FontStyle::Bold);
            if (k == 1)
                text(230, y, g[r][1], 40, g[r][1].contains(QLatin1String("EM")) ? FontStyle::Italic : 0);
            text(400 + 200 * (k - 1), y, g[r][k + 1], 40, 0, true);
            y += s;
            if (r % 2 == 0)
                y += s;
        }
    }
    text(100, y, QStringLiteral("(EM=Eigenmessung, LM=Labormessung nach DIN)"), 40, 0);
    text(100, y + 2 * s, QStringLiteral("Bemerkungen :"), 40, FontStyle::Bold);
    int yLinks = y + 4 * s;
    int yRechts = yLinks;
    bool links = true;
    // Remarks alternate between a left column at x 100 and a right one at x 1000. A comparison
    // with neither a date nor remarks is skipped and does not switch sides.
    for (int k = 1; k <= kVergleiche; ++k) {
        const QString datum = g[0][k + 1].trimmed();
        const QStringList& zeilen = d.bemerkungen[k - 1];
        if (datum.isEmpty() && zeilen.isEmpty())
            continue;
        const int x = links ? 100 : 1000;
        int& yy = links ? yLinks : yRechts;
        text(x, yy, datum.isEmpty() ? QStringLiteral("Datum ?") : datum, 40, FontStyle::Bold);
        yy += s;
        if (zeilen.isEmpty()) {
            text(x, yy, QStringLiteral("Keine Bemerkung"), 40, FontStyle::Italic);
            yy += s;
        }
        for (const QString& z : zeilen) {
            text(x, yy, z, 40, FontStyle::Italic);
            yy += s;
        }
        if (!links) {
            // After each right-hand entry, both columns continue 80 below the lower of the two, so
            // the next pair starts level.
            yLinks = yRechts = std::max(yLinks, yRechts) + 2 * s;
        }
        links = !links;
    }
}

} // namespace aqs
