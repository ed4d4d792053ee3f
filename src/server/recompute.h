#pragma once
// Recomputing and checking a plant's logbook on the server, with the workstation's own formula
// engine and its own catalogue load, so that a value computed here is the value the day view
// would show.
#include "calc/Neuberechnung.h"

#include <QByteArray>
#include <QDate>
#include <QStringList>
#include <stdexcept>

namespace server {

class Storage;
struct ChangeSource;

// A plant's catalogue or logbook that cannot be worked on; the text is German, for the operator.
class RecomputeError : public std::runtime_error {
public:
    explicit RecomputeError(const QString& text) : std::runtime_error(text.toStdString()), m_text(text) {}
    const QString& text() const { return m_text; }

private:
    QString m_text;
};

// What the engine needs of one plant. The order is the catalogue's display order, followed by
// computed parameters the day view does not show (group 0 or a group without line), so that
// every formula of the catalogue is evaluated.
struct PlantFormulas {
    formel::FormulaSet formeln;
    formel::GrenzwertTabelle grenzen;
};

// From the bytes of XNAM32.VMR, XGRUP.VMR and LIMITS.INI. Throws RecomputeError when the
// catalogue does not load (the catalogue load's own messages).
PlantFormulas plantFormulas(const QByteArray& xnam, const QByteArray& xgrup, const QByteArray& limits);
// The same from the files the database holds for the plant.
PlantFormulas plantFormulas(Storage& db, int plant);

struct RecomputeReport {
    QDate from, to;          // stretch looked at (invalid when there was none)
    int days = 0;            // days looked at
    int written = 0;         // days whose values changed and were stored
    int locked = 0;          // days carrying the lock marker, left as they were
    int empty = 0;           // days holding no value at all, left as they were
    QDate lockedUntil;       // the plant's lock, when it shortened the stretch
    QStringList messages;    // the engine's messages about bad formulas, once each
};

// Recomputes every computed parameter of every day from `from` (invalid: the logbook's first
// day) to its last day, in date order, each day from its previous day as recomputed, three
// settling passes per day. Days before the plant's lock date are not touched (the recompute
// starts after it, from the stored day before). A day holding no value at all is one nobody has
// saved yet and stays empty. Changed days are written in one transaction, followed by an "AKTU"
// notice for connected workstations. Throws RecomputeError or StorageError.
RecomputeReport recompute(Storage& db, int plant, const QDate& from = {});
// The same for a change that brought new values (an import): recorded in the history as `who`'s,
// and without a notice, which the caller sends once for its whole change.
RecomputeReport recomputeFor(Storage& db, int plant, const QDate& from, const ChangeSource& who);

struct CheckReport {
    QDate from, to;
    int days = 0;
    QStringList findings; // one German line each: limits, warning limits, differing computed values,
                          // the engine's messages about bad formulas
};

// Checks the days from `from` to `to` (invalid: the logbook's ends) without changing anything.
CheckReport check(Storage& db, int plant, const QDate& from = {}, const QDate& to = {});

} // namespace server
