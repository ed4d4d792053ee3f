/*
 * Lets the user enter a month's day records as a grid of parameters by day. monatLesen fetches the
 * month into m_puffer and fills the cells of each row, and setzeZelle records edits. speichern
 * hands the rows to Monat_Schreiben, which checks every edited cell, recomputes each changed day
 * with the formulas and sends it. Each row keeps gezeigt, the texts last loaded or stored, next to
 * zellen, and a cell counts as typed only where the two differ. The methods that switch months
 * offer unsaved changes first and keep the current month when the entry had errors.
 */
#include "editors/qgri.h"
#include "calc/Formel.h"
#include "model/catalogue.h"
#include "model/helpers.h"
#include "model/prompt.h"
#include "serverlink/serverlink.h"
#include "model/numtext.h"

#include <cmath>

namespace {
const QString kNichtGesichert = QStringLiteral("Sie haben die Änderungen noch nicht gesichert !\r\nÄnderungen speichern ?");
}

Schnelleingabe::Schnelleingabe(ServerLink& link, const ParameterCatalogue& katalog, const formel::FormulaSet& formeln,
                               Prompt& prompt)
    : m_link(link), m_katalog(katalog), m_formeln(formeln), m_prompt(prompt)
{
}

void Schnelleingabe::zeilenAufbauen()
{
    // Rows follow the catalogue's display order. Computed parameters and indices outside the day
    // record get no row, so they can never be typed.
    m_zeilen.clear();
    for (int p = 1; p <= m_katalog.visibleCount(); ++p) {
        const int index = m_katalog.indexAtDisplay(p);
        const ParameterDef& def = m_katalog.byIndex(index);
        if (index < 1 || index > DayRecord::kParameters || def.isComputed())
            continue;
        m_zeilen.append(Zeile{index, def.name.trimmed(), def.unit.trimmed(), {}, {}});
    }
}

QString Schnelleingabe::zellenText(double v)
{
    // A missing value shows as an empty cell and a non-finite value as "0". Any other value gets
    // two decimals and a decimal comma, so 3.5 becomes "3,50".
    if (isMissing(v))
        return QString();
    if (!std::isfinite(v))
        return QStringLiteral("0");
    return QString::number(v, 'f', 2).replace(QLatin1Char('.'), QLatin1Char(','));
}

QString Schnelleingabe::titel() const
{
    return QStringLiteral("%1 %2").arg(helpers::monthName(m_monat.month())).arg(m_monat.year());
}

int Schnelleingabe::monatLesen(const QDate& monat)
{
    // The month is set to its first day, and the buffers and cells are cleared before reading, so
    // a failed read shows nothing left over from the month before.
    m_monat = QDate(monat.year(), monat.month(), 1);
    for (auto& d : m_puffer)
        d.clear();
    for (Zeile& z : m_zeilen) {
        z.zellen.clear();
        z.gezeigt.clear();
    }
    m_tage = 0;
    const int n = m_link.Monat_Lesen(m_monat, QDate(m_monat.year(), m_monat.month(), m_monat.daysInMonth()), m_puffer);
    // After a fault the link says how far it got only by the days it filled.
    int gelesen = n;
    // Example: after a fault with entries 0 … 8 holding a date, gelesen is 9.
    if (n < 0) {
        gelesen = 0;
        for (int p = 0; p < 31; ++p)
            if (m_puffer[p].date())
                gelesen = p + 1;
    }
    m_tage = std::min(gelesen, 31);
    // Only the days read get cells, so setzeZelle rejects any later day.
    for (Zeile& z : m_zeilen) {
        for (int p = 0; p < m_tage; ++p)
            z.zellen.append(zellenText(m_puffer[p].param(z.nr)));
        z.gezeigt = z.zellen;
    }
    // The caller still learns of a fault, even though the days read are shown.
    return n < 0 ? -1 : m_tage;
}

void Schnelleingabe::setzeZelle(int zeile, int tag, const QString& text)
{
    if (zeile < 0 || zeile >= m_zeilen.size() || tag < 1 || tag > m_tage)
        return;
    QString& z = m_zeilen[zeile].zellen[tag - 1];
    // Setting a cell to the text it already holds does not mark the month as changed.
    if (z == text)
        return;
    z = text;
    m_geaendert = true;
}

std::optional<double> Schnelleingabe::parseGridCell(const QString& text)
{
    QString t = text.trimmed();
    // Empty text, "x" and "X" mean a missing value; any other text must parse as a decimal, or the
    // cell is invalid.
    if (t.isEmpty() || t == QLatin1String("x") || t == QLatin1String("X"))
        return kMissing;
    return numtext::parseDecimal(t);
}

int Schnelleingabe::Monat_Schreiben(ServerLink& link, Prompt* prompt, const QDate& firstDay, int dayColumns,
                                    const QList<GridRow>& rows, std::array<DayRecord, 31>& days,
                                    const std::function<void(DayRecord&)>& recompute)
{
    if (dayColumns < 1 || dayColumns > 31 || !firstDay.isValid()) {
        if (prompt)
            prompt->message(QStringLiteral("Fehler in Monat_Schreiben !\r\nMehr als 31 Monatstage."));
        return -1;
    }
    auto typedCell = [](const GridRow& row, int p) {
        // A cell counts as typed when its trimmed text differs from the shown text, or when there
        // is no shown text for that day.
        return p >= row.shown.size() || row.cells.value(p).trimmed() != row.shown.at(p).trimmed();
    };
    // A day half written and the next refused would leave running sums and differences between
    // them inconsistent: every cell is checked before anything is sent.
    for (int p = 0; p < dayColumns; ++p)
        for (const GridRow& row : rows)
            if (typedCell(row, p) && !parseGridCell(row.cells.value(p))) {
                if (prompt)
                    prompt->message(QStringLiteral("Falsche Eingabe bei : Tag/Nr. > %1/%2").arg(p + 1).arg(row.parameter));
                return -1;
            }
    bool allWritten = true;
    for (int p = 0; p < dayColumns; ++p) {
        const QDate date = firstDay.addDays(p);
        // Each day starts from its buffered record, so parameters nobody typed keep their stored
        // values.
        DayRecord rec = days[p];
        bool changed = false;
        bool typed = false;
        for (const GridRow& row : rows) {
            // Only parameters: the lock marker and the date are not the grid's to change.
            if (!typedCell(row, p) || row.parameter < 1 || row.parameter > DayRecord::kParameters)
                continue;
            const double v = *parseGridCell(row.cells.value(p));
            changed = true;
            // typed is set only by a value that is not missing, so clearing cells alone does not
            // trigger the logbook warning below.
            typed = typed || !isMissing(v);
            rec.setParam(row.parameter, v);
        }
        // A day nobody touched is not sent: its values, and what was computed from them, stay.
        if (!changed)
            continue;
        if (recompute)
            for (int pass = 0; pass < 3; ++pass)
                recompute(rec);
        // The record is written back into days before it is sent, so the recompute of the next day
        // reads this day's new values as the day before.
        rec.setDate(date);
        days[p] = rec;
        const Ergebnis<> geschrieben = link.schnelleingabeSchreiben(rec, date);
        // A refusal marked fehlt is handled below; any other failure stops the loop, and the days
        // sent before it stay sent.
        if (!geschrieben.ok && !geschrieben.fehlt) {
            if (prompt)
                prompt->message(QStringLiteral("Netzwerkfehler !"));
            return -1;
        }
        // A day outside the logbook is not sent at all; values typed there must not vanish
        // without a word.
        if (geschrieben.fehlt && typed) {
            allWritten = false;
            if (prompt)
                prompt->message(QStringLiteral("Der %1 liegt außerhalb des Tagebuchs.\r\nDie Werte dieses Tages wurden nicht gespeichert !")
                                      .arg(date.toString(QStringLiteral("dd.MM.yyyy"))));
        }
    }
    // -1 also when a typed day fell outside the logbook, even though the other days were sent.
    return allWritten ? 0 : -1;
}

bool Schnelleingabe::speichern()
{
    // If the user declines, false is returned and m_eingabeFehler is left as it was.
    if (!m_prompt.question(QStringLiteral("Daten vom Monat %1 speichern ?").arg(helpers::monthName(m_monat.month()))))
        return false;
    m_eingabeFehler = false;
    QList<GridRow> rows;
    for (const Zeile& z : m_zeilen)
        rows.append(GridRow{z.nr, z.zellen, z.gezeigt});

    // The day before the month feeds differences of its first day.
    DayRecord vortag;
    const QDate davor = m_monat.addDays(-1);
    // The day before is used only when it lies within the logbook and the server returns exactly
    // that date; otherwise an empty record stands in as the day before.
    if (m_link.firstDay().isValid() && davor >= m_link.firstDay()) {
        const Ergebnis<Tagessatz> gelesen = m_link.tagLesen(davor);
        if (gelesen.ok && gelesen.wert.satz.date() == davor)
            vortag = gelesen.wert.satz;
    }

    // Formulas are evaluated in the catalogue's position order.
    std::vector<int> reihenfolge;
    for (int p = 1; p <= m_katalog.positionCount(); ++p)
        reihenfolge.push_back(m_katalog.atPosition(p).index);
    formel::PromptMelder melder(&m_prompt);
    auto rechnen = [&](DayRecord& tag) {
        const auto d = tag.date();
        // Day 1, and a record without a date, use vortag. Any later day reads the buffer entry
        // before its own, so day 5 reads entry 3, which holds day 4.
        const int p = d ? d->day() - 1 : -1;
        const DayRecord& gestern = p <= 0 ? vortag : m_puffer[p - 1];
        formel::berechneTag(tag, gestern, m_formeln, reihenfolge, melder, 1);
    };
    const int r = Monat_Schreiben(m_link, &m_prompt, m_monat, m_tage, rows, m_puffer, rechnen);
    // m_eingabeFehler is set only when some cell fails to parse; a network or logbook failure
    // leaves it false.
    if (r != 0) {
        for (const Zeile& z : m_zeilen)
            for (const QString& c : z.zellen)
                if (!parseGridCell(c))
                    m_eingabeFehler = true;
        return false;
    }
    // What is stored now is what the cells show.
    for (Zeile& z : m_zeilen)
        z.gezeigt = z.zellen;
    m_geaendert = false;
    return true;
}

bool Schnelleingabe::aenderungenAnbieten()
{
    // speichern asks its own question after this one. Only an unparsable cell keeps the month; any
    // other failure still lets the switch go ahead, and declining drops the changes.
    if (m_geaendert && m_prompt.question(kNichtGesichert)) {
        speichern();
        if (m_eingabeFehler)
            return false;
    }
    return true;
}

Schnelleingabe::Wechsel Schnelleingabe::wechseln(const QDate& neu)
{
    // m_geaendert is cleared before and after the read, so freshly loaded cells never count as
    // edits.
    m_geaendert = false;
    const int n = monatLesen(neu);
    m_geaendert = false;
    return n < 0 ? Wechsel::Lesefehler : Wechsel::Gewechselt;
}

Schnelleingabe::Wechsel Schnelleingabe::vorherigerMonat()
{
    if (!aenderungenAnbieten())
        return Wechsel::Geblieben;
    m_geaendert = false;
    // Switching stays within one year, so January and December refuse with a message.
    if (m_monat.month() == 1) {
        m_prompt.message(QStringLiteral("Sie sind schon im ersten Monat des Jahres !"));
        return Wechsel::Geblieben;
    }
    return wechseln(m_monat.addMonths(-1));
}

Schnelleingabe::Wechsel Schnelleingabe::naechsterMonat()
{
    if (!aenderungenAnbieten())
        return Wechsel::Geblieben;
    m_geaendert = false;
    if (m_monat.month() == 12) {
        m_prompt.message(QStringLiteral("Sie sind schon im letzten Monat des Jahres !"));
        return Wechsel::Geblieben;
    }
    const QDate neu = m_monat.addMonths(1);
    // A month that starts after the logbook's last day is refused without a message.
    if (m_link.lastDay().isValid() && neu > m_link.lastDay())
        return Wechsel::Geblieben;
    return wechseln(neu);
}

void Schnelleingabe::zurueck()
{
    // The result of speichern is not checked here; an input error stays in m_eingabeFehler for
    // schliessenErlaubt.
    if (m_geaendert && m_prompt.question(kNichtGesichert))
        speichern();
}

bool Schnelleingabe::schliessenErlaubt()
{
    // With input errors left, closing is allowed only when the user declines to go back and
    // correct them.
    if (!m_eingabeFehler)
        return true;
    return !m_prompt.question(QStringLiteral("Sie haben Fehler bei der Eingabe gemacht\r\nund deshalb wurde noch NICHTS "
                                             "gesichert !\r\nZurück zum korrigieren in die Schnelleingabe ?"));
}
