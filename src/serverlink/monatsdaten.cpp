// The month cache: month files fetched with "RX", period files joined from them, and the
// day-by-day reading of one month for the quick-entry grid.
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
        if (!e.ok && !e.fehlt && !e.abgelehnt) {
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
        const Ergebnis<Tagessatz> tag = tagLesen(d);
        // Nothing came for this day (refused, or outside the logbook): it stays empty rather
        // than repeating the day read before.
        if (tag.abgelehnt || tag.fehlt)
            continue;
        if (!tag.ok) {
            if (m_prompt)
                m_prompt->message(QStringLiteral("Netzwerkfehler beim Lesen der Tageswerte !"));
            return -1;
        }
        days[p - 1] = tag.wert.satz;
        if (tag.wert.satz.date() != d) {
            if (m_prompt)
                m_prompt->message(QStringLiteral("Fehler ! Datumsfolge ist nicht kontinuierlich !\r\nBitte überprüfen Sie die Tagebuchdatei."));
            return p;
        }
    }
    return p;
}

