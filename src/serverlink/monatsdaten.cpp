// The month cache: month files fetched with "RX", period files joined from them, and the
// day-by-day reading and writing of one month for the quick-entry grid.
#include "model/helpers.h"
#include "model/meldungen.h"
#include "model/prompt.h"
#include "serverlink/serverlink.h"

#include "model/numtext.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#include <cmath>

QString ServerLink::monthFileName(int month, int year) const
{
    return QStringLiteral("%1_%2_DATA_%3_%4.zzz").arg(m_settings.serverFileTag(), m_plant).arg(month).arg(year);
}

int ServerLink::Monat_Holen(int month, int year)
{
    const QString name = monthFileName(month, year);
    const QString path = localPath(name);
    const QFileInfo fi(path);
    bool fetch = !fi.exists();
    if (!fetch) {
        const double ageDays = fi.lastModified().msecsTo(QDateTime::currentDateTime()) / 86400000.0;
        fetch = ageDays > m_settings.refreshDays();
    }
    if (fetch) {
        // A month without days, or one the server declines with a note, is no network fault:
        // the caller finds no file. Last time's copy is removed first and cannot pass for fresh.
        const Dateiergebnis e = DateiHolen(Dateiart::Monatsdaten, name, m_plant, QDate(year, month, 1));
        if (!e.ok && m_requestFailed) {
            MeldungZeit(QStringLiteral("Netzwerkfehler beim Lesen der Monatsdaten : ") + name);
            return -1;
        }
    }
    return 0;
}

int ServerLink::Monate_Lesen(const QString& target, const QDate& first, const QDate& last)
{
    QFile out(localPath(target));
    try {
        if (!first.isValid() || !last.isValid())
            return -2;
        QFile::remove(out.fileName());
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return -2;
        const QDate lastMonth(last.year(), last.month(), 1);
        int year = first.year();
        int month = first.month();
        for (;;) {
            const QDate current(year, month, 1);
            if (Monat_Holen(month, year) < 0) {
                if (m_prompt)
                    m_prompt->message(QStringLiteral("Fehler beim Lesen der Monatsdaten von %1 %2").arg(helpers::monthName(month)).arg(year));
                out.close();
                return -1;
            }
            const QString name = monthFileName(month, year);
            QFile mf(localPath(name));
            if (mf.open(QIODevice::ReadOnly)) {
                const QByteArray content = mf.readAll();
                if (out.write(content) != content.size()) {
                    out.close();
                    return -2;
                }
            } else if (m_prompt) {
                m_prompt->message(QStringLiteral("Monatsdatei %1 nicht gefunden !").arg(name));
            }
            if (++month > 12) {
                month = 1;
                ++year;
            }
            if (current >= lastMonth)
                break;
        }
        out.close();
        return 0;
    } catch (...) {
        out.close();
        return -2;
    }
}

int ServerLink::Monat_Lesen(const QDate& month, const QDate& endDay, std::array<DayRecord, 31>& days)
{
    for (auto& d : days)
        d.clear();
    if (!month.isValid() || !endDay.isValid())
        return 0;
    const QDate from(month.year(), month.month(), 1);
    QDate to = endDay;
    if (m_lastDay.isValid() && to > m_lastDay)
        to = m_lastDay;
    int p = 0;
    for (QDate d = from; d <= to; d = d.addDays(1)) {
        ++p;
        if (p >= 32) {
            if (m_prompt)
                m_prompt->message(QStringLiteral("Fehler in Monat_Lesen !\r\nMehr als 31 Monatstage."));
            return -1;
        }
        // Days before the logbook starts are not asked for; the day stays empty instead of
        // showing whatever record was read last.
        if (m_firstDay.isValid() && d < m_firstDay)
            continue;
        if (!ServerBefehl(QStringLiteral("DR"), m_plant, d)) {
            if (m_prompt)
                m_prompt->message(QStringLiteral("Netzwerkfehler beim Lesen der Tageswerte !"));
            return -1;
        }
        // Nothing came for this day: it stays empty rather than repeating the day read before.
        if (!m_sent || m_lastRefused)
            continue;
        days[p - 1] = currentRecord;
        if (currentRecord.date() != d) {
            if (m_prompt)
                m_prompt->message(QStringLiteral("Fehler ! Datumsfolge ist nicht kontinuierlich !\r\nBitte überprüfen Sie die Tagebuchdatei."));
            return p;
        }
    }
    return p;
}

std::optional<double> ServerLink::parseGridCell(const QString& text)
{
    QString t = text.trimmed();
    if (t.isEmpty() || t == QLatin1String("x") || t == QLatin1String("X"))
        return kMissing;
    return numtext::parseDecimal(t);
}

int ServerLink::Monat_Schreiben(const QDate& firstDay, int dayColumns, const QList<GridRow>& rows,
                                std::array<DayRecord, 31>& days, const std::function<void(DayRecord&)>& recompute)
{
    if (dayColumns < 1 || dayColumns > 31 || !firstDay.isValid()) {
        if (m_prompt)
            m_prompt->message(QStringLiteral("Fehler in Monat_Schreiben !\r\nMehr als 31 Monatstage."));
        return -1;
    }
    auto typedCell = [](const GridRow& row, int p) {
        return p >= row.shown.size() || row.cells.value(p).trimmed() != row.shown.at(p).trimmed();
    };
    // A day half written and the next refused would leave running sums and differences between
    // them inconsistent: every cell is checked before anything is sent.
    for (int p = 0; p < dayColumns; ++p)
        for (const GridRow& row : rows)
            if (typedCell(row, p) && !parseGridCell(row.cells.value(p))) {
                if (m_prompt)
                    m_prompt->message(QStringLiteral("Falsche Eingabe bei : Tag/Nr. > %1/%2").arg(p + 1).arg(row.parameter));
                return -1;
            }
    bool allWritten = true;
    for (int p = 0; p < dayColumns; ++p) {
        const QDate date = firstDay.addDays(p);
        DayRecord rec = days[p];
        bool changed = false;
        bool typed = false;
        for (const GridRow& row : rows) {
            // Only parameters: the lock marker and the date are not the grid's to change.
            if (!typedCell(row, p) || row.parameter < 1 || row.parameter > DayRecord::kParameters)
                continue;
            const double v = *parseGridCell(row.cells.value(p));
            changed = true;
            typed = typed || !isMissing(v);
            rec.setParam(row.parameter, v);
        }
        // A day nobody touched is not sent: its values, and what was computed from them, stay.
        if (!changed)
            continue;
        if (recompute)
            for (int pass = 0; pass < 3; ++pass)
                recompute(rec);
        rec.setDate(date);
        days[p] = rec;
        currentRecord = rec;
        if (!Tag_Schreiben(QStringLiteral("DZ"), date)) {
            if (m_prompt)
                m_prompt->message(QStringLiteral("Netzwerkfehler !"));
            return -1;
        }
        // A day outside the logbook is not sent at all; values typed there must not vanish
        // without a word.
        if (!m_sent && typed) {
            allWritten = false;
            if (m_prompt)
                m_prompt->message(QStringLiteral("Der %1 liegt außerhalb des Tagebuchs.\r\nDie Werte dieses Tages wurden nicht gespeichert !")
                                      .arg(date.toString(QStringLiteral("dd.MM.yyyy"))));
        }
    }
    return allWritten ? 0 : -1;
}

bool ServerLink::Tag_Schreiben(const QString& command, const QDate& date)
{
    return ServerBefehl(command, m_plant, date);
}
