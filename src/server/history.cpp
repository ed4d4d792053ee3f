// The change history of stored day values. One row per accepted write that changed something
// (who, when, from where, which day) and one row per changed element (old and new value); both
// are written in the transaction that stores the day, so a history row exists exactly when the
// change it describes was committed. Triggers refuse every update and delete, and an insert
// that names a recorded row (INSERT OR REPLACE deletes without firing delete triggers): no
// interface of the server, and no hand-written SQL through it, can rewrite what was recorded.
// The tables and triggers are laid out with the rest of the database (src/server/schema.cpp).
#include "server/storage.h"

#include <QDateTime>
#include <QSysInfo>
#include <QLocale>
#include <limits>
#include <map>
#include <pwd.h>
#include <sqlite3.h>
#include <unistd.h>

namespace server {

ChangeSource adminSource(const QString& command)
{
    const passwd* pw = getpwuid(geteuid());
    const QString account = pw ? QString::fromLocal8Bit(pw->pw_name) : QString::number(geteuid());
    return {command, QStringLiteral("Verwaltung %1@%2").arg(account, QSysInfo::machineHostName()), command};
}

int Storage::putDayRecorded(int plant, const QDate& date, const DayRecord& rec, const ChangeSource& who)
{
    int changed = 0;
    transaction([&] {
        // A damaged day is replaced like any other: the history keeps what was stored.
        const DayRecord old = storedDay(plant, date).value_or(DayRecord());
        std::vector<int> elements;
        for (int i = 0; i < DayRecord::kValues; ++i)
            if (old.v[i] != rec.v[i])
                elements.push_back(i);
        if (elements.empty())
            return;
        Stmt w(*this, "INSERT INTO history_writes(time, plant, day, user, address, command) VALUES(?, ?, ?, ?, ?, ?)");
        w.bind(1, QDateTime::currentSecsSinceEpoch())
            .bind(2, plant)
            .bind(3, date.toJulianDay())
            .bind(4, who.user)
            .bind(5, who.address)
            .bind(6, who.command);
        w.run();
        const qint64 writeId = sqlite3_last_insert_rowid(m_db);
        // Missing values are stored as NULL: no bytes in the row, and no reader can take them
        // for a measured −999.
        Stmt v(*this, "INSERT INTO history_values(write, param, old, new) "
                     "VALUES(?1, ?2, CASE WHEN ?3 = -999.0 THEN NULL ELSE ?3 END, "
                     "CASE WHEN ?4 = -999.0 THEN NULL ELSE ?4 END)");
        for (int i : elements) {
            v.bind(1, writeId).bind(2, i + 1).bindReal(3, old.v[i]).bindReal(4, rec.v[i]);
            v.run();
            v.reset();
        }
        putDay(plant, date, rec);
        changed = static_cast<int>(elements.size());
    });
    return changed;
}

void Storage::recordWrite(int plant, const QDate& day, const ChangeSource& who)
{
    Stmt w(m_db, "INSERT INTO history_writes(time, plant, day, user, address, command) VALUES(?, ?, ?, ?, ?, ?)");
    w.bind(1, QDateTime::currentSecsSinceEpoch())
        .bind(2, plant)
        .bind(3, day.toJulianDay())
        .bind(4, who.user)
        .bind(5, who.address)
        .bind(6, who.command);
    w.run();
}

void Storage::removePlant(int plant, const ChangeSource& who)
{
    transaction([&] {
        const auto p = this->plant(plant);
        if (!p)
            throw StorageError("Anlage existiert nicht.");
        // The plant's recorded changes stay; this row says where its logbook went.
        recordWrite(plant, p->firstDay, who);
        Stmt days(m_db, "DELETE FROM days WHERE id BETWEEN ?1 << 32 AND (?1 << 32) + 4294967295");
        days.bind(1, plant);
        days.run();
        for (const char* sql : {"DELETE FROM month_results WHERE plant = ?", "DELETE FROM annual_records WHERE plant = ?",
                                "DELETE FROM files WHERE plant = ?", "DELETE FROM plants WHERE id = ?"}) {
            Stmt s(m_db, sql);
            s.bind(1, plant);
            s.run();
        }
        syncServerIni();
    });
}

int Storage::dropDaysBefore(int plant, const QDate& firstDay, const ChangeSource& who)
{
    int removed = 0;
    transaction([&] {
        const auto p = this->plant(plant);
        if (!p)
            throw StorageError("Anlage existiert nicht.");
        if (firstDay <= p->firstDay)
            return;
        if (firstDay > p->lastDay)
            throw StorageError("Der neue erste Tag liegt nach dem letzten Tag des Tagebuchs.");
        if (p->lockedUntil.isValid() && p->firstDay <= p->lockedUntil)
            throw StorageError("Gesperrte Tage können nicht entfernt werden.");
        removed = static_cast<int>(p->firstDay.daysTo(firstDay));
        recordWrite(plant, firstDay, who);
        Stmt d(m_db, "DELETE FROM days WHERE id >= ?1 << 32 AND id < (?1 << 32) | ?2");
        d.bind(1, plant).bind(2, firstDay.toJulianDay());
        d.run();
        Stmt u(m_db, "UPDATE plants SET first_day = ? WHERE id = ?");
        u.bind(1, firstDay.toJulianDay()).bind(2, plant);
        u.run();
    });
    return removed;
}

std::vector<HistoryEntry> Storage::history(const HistoryQuery& q)
{
    std::vector<HistoryEntry> out;
    Stmt s(*this, "SELECT w.id, w.time, w.day, v.param, v.old, v.new, w.user, w.address, w.command "
                 "FROM history_writes w JOIN history_values v ON v.write = w.id "
                 "WHERE w.plant = ?1 AND w.day >= ?2 AND w.day <= ?3 AND (?4 = 0 OR v.param = ?4) "
                 "AND (?5 = '' OR upper(w.user) = upper(?5)) AND w.id > ?6 "
                 "ORDER BY w.id, v.param LIMIT ?7");
    s.bind(1, q.plant)
        .bind(2, q.from.isValid() ? q.from.toJulianDay() : qint64(0))
        .bind(3, q.to.isValid() ? q.to.toJulianDay() : std::numeric_limits<qint64>::max())
        .bind(4, q.index)
        .bind(5, q.user)
        .bind(6, q.afterId)
        .bind(7, q.limit > 0 ? qint64(q.limit) : qint64(-1));
    while (s.step()) {
        HistoryEntry e;
        e.id = s.i64(0);
        e.time = s.i64(1);
        e.day = QDate::fromJulianDay(s.i64(2));
        e.index = static_cast<int>(s.i64(3));
        e.oldValue = s.isNull(4) ? kMissing : s.real(4);
        e.newValue = s.isNull(5) ? kMissing : s.real(5);
        e.user = s.text(6);
        e.address = s.text(7);
        e.command = s.text(8);
        out.push_back(std::move(e));
    }
    return out;
}

QString Storage::lastRecordedValues(int plant, const QDate& day)
{
    HistoryQuery q;
    q.plant = plant;
    q.from = q.to = day;
    std::map<int, double> last; // entries come in commit order: the last one per element wins
    for (const HistoryEntry& e : history(q))
        last[e.index] = e.newValue;
    QStringList parts;
    for (const auto& [index, value] : last)
        parts << QStringLiteral("Wert %1 = %2").arg(index).arg(
                     value == kMissing ? QStringLiteral("leer")
                                       : QString::number(value, 'g', QLocale::FloatingPointShortest).replace(QLatin1Char('.'), QLatin1Char(',')));
    return parts.join(QStringLiteral("; "));
}

} // namespace server
