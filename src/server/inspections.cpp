// The water authority's inspection results of a plant, kept beside its logbook. Every change is
// accountable like a changed day: a history write row (who, when, from where) and the result as
// it was and as it became, committed with the change.
#include "server/storage.h"

#include <QDateTime>
#include <sqlite3.h>

namespace server {

using ueberwachung::Befund;

namespace {

// Loads all inspections of the plant and scans them, so an id belonging to another plant is not
// found.
std::optional<Befund> current(Storage& db, int plant, qint64 id)
{
    for (Befund& e : db.inspections(plant))
        if (e.id == id)
            return std::move(e);
    return std::nullopt;
}

} // namespace

std::vector<Befund> Storage::inspections(int plant)
{
    std::vector<Befund> out;
    // Ordered by day and then id, so results of one day keep the order they were stored in.
    Stmt s(*this, "SELECT id, day, parameter, value, sample, temperature, remark FROM inspections "
                  "WHERE plant = ? ORDER BY day, id");
    s.bind(1, plant);
    while (s.step()) {
        Befund e;
        e.id = s.i64(0);
        e.datum = QDate::fromJulianDay(s.i64(1));
        e.parameter = static_cast<ueberwachung::Parameter>(s.i64(2));
        e.wert = s.real(3);
        e.probe = static_cast<ueberwachung::Probenart>(s.i64(4));
        if (!s.isNull(5))
            e.temperatur = s.real(5);
        e.bemerkung = s.text(6);
        out.push_back(std::move(e));
    }
    return out;
}

// Returns the stored id, or 0 when e.id names no inspection of this plant; in that case nothing is
// written and no history is recorded.
qint64 Storage::putInspection(int plant, const Befund& e, const ChangeSource& who)
{
    qint64 id = 0;
    transaction([&] {
        std::optional<Befund> old;
        // An id of 0 means a new inspection; any other id must already exist for this plant.
        if (e.id != 0) {
            old = current(*this, plant, e.id);
            if (!old)
                return;
        }
        // Comparing the whole Befund, id included, skips both the update and the history row when
        // the caller resends an unchanged result.
        if (old && *old == e) {
            id = e.id; // nothing changed: nothing to record
            return;
        }
        if (old) {
            Stmt u(*this, "UPDATE inspections SET day = ?, parameter = ?, value = ?, sample = ?, temperature = ?, "
                          "remark = ? WHERE id = ? AND plant = ?");
            u.bind(1, e.datum.toJulianDay()).bind(2, static_cast<int>(e.parameter)).bindReal(3, e.wert);
            u.bind(4, static_cast<int>(e.probe));
            // Without a temperature, parameter 5 is not bound.
            if (e.temperatur)
                u.bindReal(5, *e.temperatur);
            u.bind(6, e.bemerkung).bind(7, e.id).bind(8, plant);
            u.run();
            id = e.id;
        } else {
            Stmt i(*this, "INSERT INTO inspections(plant, day, parameter, value, sample, temperature, remark) "
                          "VALUES(?, ?, ?, ?, ?, ?, ?)");
            i.bind(1, plant).bind(2, e.datum.toJulianDay()).bind(3, static_cast<int>(e.parameter)).bindReal(4, e.wert);
            i.bind(5, static_cast<int>(e.probe));
            if (e.temperatur)
                i.bindReal(6, *e.temperatur);
            i.bind(7, e.bemerkung);
            i.run();
            // Read straight after the INSERT, so it is the new inspection's id.
            id = sqlite3_last_insert_rowid(m_db);
        }
        // The history keeps the result with its final id, so a new inspection's line matches its
        // row.
        Befund stored = e;
        stored.id = id;
        // The write row's id is taken from sqlite3_last_insert_rowid, so nothing may insert on
        // this connection between recordWrite and that read.
        recordWrite(plant, e.datum, who);
        Stmt h(*this, "INSERT INTO history_inspections(write, inspection, old, new) VALUES(?, ?, ?, ?)");
        h.bind(1, sqlite3_last_insert_rowid(m_db)).bind(2, id);
        // A new inspection has no old line, and the column stays NULL.
        if (old)
            h.bind(3, ueberwachung::toLine(*old));
        h.bind(4, ueberwachung::toLine(stored));
        h.run();
    });
    return id;
}

bool Storage::deleteInspection(int plant, qint64 id, const ChangeSource& who)
{
    bool removed = false;
    transaction([&] {
        // The old result is read before the DELETE, because both its day for the write row and its
        // line for the history come from it.
        const auto old = current(*this, plant, id);
        if (!old)
            return;
        Stmt d(*this, "DELETE FROM inspections WHERE id = ? AND plant = ?");
        d.bind(1, id).bind(2, plant);
        d.run();
        recordWrite(plant, old->datum, who);
        Stmt h(*this, "INSERT INTO history_inspections(write, inspection, old, new) VALUES(?, ?, ?, NULL)");
        h.bind(1, sqlite3_last_insert_rowid(m_db)).bind(2, id).bind(3, ueberwachung::toLine(*old));
        h.run();
        removed = true;
    });
    return removed;
}

// One line per change, oldest first: write id, time, day as dd.MM.yyyy, user, address, command,
// old line and new line, separated by semicolons.
QStringList Storage::inspectionHistory(int plant)
{
    QStringList out;
    Stmt s(*this, "SELECT w.id, w.time, w.day, w.user, w.address, w.command, h.old, h.new FROM history_inspections h "
                  "JOIN history_writes w ON w.id = h.write WHERE w.plant = ? ORDER BY w.id");
    s.bind(1, plant);
    // Semicolons and control characters become commas, so every row stays one line of exactly
    // eight fields; for example "a;b\n" becomes "a,b,".
    auto field = [](QString t) {
        for (QChar& c : t)
            if (c == QLatin1Char(';') || c.unicode() < 32)
                c = QLatin1Char(',');
        return t;
    };
    while (s.step())
        out << QStringLiteral("%1;%2;%3;%4;%5;%6;%7;%8")
                   .arg(s.i64(0))
                   .arg(s.i64(1))
                   .arg(QDate::fromJulianDay(s.i64(2)).toString(QStringLiteral("dd.MM.yyyy")), field(s.text(3)),
                        field(s.text(4)), field(s.text(5)), field(s.isNull(6) ? QString() : s.text(6)),
                        field(s.isNull(7) ? QString() : s.text(7)));
    return out;
}

} // namespace server
