#pragma once
// What the period subcommands (statistik, tagesprotokoll, vordruck, export) share: dates as
// DD.MM.YYYY, the check that a period lies in the logbook, and the named selection.
#include "app/report/cli.h"

#include <QDate>

namespace report {

// "DD.MM.YYYY" (one-digit day and month allowed); an invalid date when the text is none.
inline QDate parseDatum(const QString& text)
{
    QDate d = QDate::fromString(text, QStringLiteral("dd.MM.yyyy"));
    if (!d.isValid())
        d = QDate::fromString(text, QStringLiteral("d.M.yyyy"));
    return d;
}

// Takes `count` dates off the front of args; false with the German reason.
inline bool takeDaten(QStringList& args, int count, QList<QDate>& out, QString& error)
{
    for (int i = 0; i < count; ++i) {
        if (args.isEmpty() || args.first().startsWith(QStringLiteral("--"))) {
            error = QStringLiteral("Datum fehlt (TT.MM.JJJJ).");
            return false;
        }
        const QString t = args.takeFirst();
        const QDate d = parseDatum(t);
        if (!d.isValid()) {
            error = QStringLiteral("Ungültiges Datum: %1 (TT.MM.JJJJ)").arg(t);
            return false;
        }
        out.append(d);
    }
    if (count == 2 && out[1] < out[0]) {
        error = QStringLiteral("Das Enddatum %1 liegt vor dem Anfangsdatum %2.")
                    .arg(out[1].toString(QStringLiteral("dd.MM.yyyy")), out[0].toString(QStringLiteral("dd.MM.yyyy")));
        return false;
    }
    return true;
}

// The period must lie within the logbook: days outside would be reported as "not complete".
inline bool imTagebuch(Session& s, QDate von, QDate bis, QString& error)
{
    const QDate first = s.link().firstDay(), last = s.link().lastDay();
    if (!first.isValid() || !last.isValid() || von < first || bis > last) {
        const QString f = QStringLiteral("dd.MM.yyyy");
        error = QStringLiteral("Der Zeitraum %1 bis %2 liegt nicht im Tagebuch der Anlage (%3 bis %4).")
                    .arg(von.toString(f), bis.toString(f), first.toString(f), last.toString(f));
        return false;
    }
    return true;
}

// --auswahl NAME: the named selection stored on the server; without it the workstation's
// start-up choice stays ("Alle" for reports, "Keine" for graphics and export).
inline bool waehleAuswahl(Session& s, Auswahl::Art art, const std::optional<QString>& name, QString& error)
{
    if (!name)
        return true;
    if (!s.auswahl().waehlen(art, *name)) {
        const QStringList namen = s.auswahl().gespeicherteNamen(art);
        error = QStringLiteral("Die Auswahl \"%1\" gibt es auf dem Server nicht. %2")
                    .arg(*name, namen.isEmpty() ? QStringLiteral("Es ist keine Auswahl gespeichert.")
                                                : QStringLiteral("Gespeichert sind: \"%1\".")
                                                      .arg(namen.join(QStringLiteral("\", \""))));
        return false;
    }
    return true;
}

} // namespace report
