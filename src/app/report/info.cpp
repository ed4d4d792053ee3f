// "info": what the server holds for a plant — the plant names and the logbook's range. The
// smallest use of a session; scripts check with it that the server and the plant are there.
#include "app/report/cli.h"

namespace {

int info(const report::CommonOptions& opt, QStringList args)
{
    if (!args.isEmpty()) {
        report::fehler(QStringLiteral("Unerwartete Argumente: %1").arg(args.join(QLatin1Char(' '))));
        return report::Aufruffehler;
    }
    report::Session s(opt);
    if (const int rc = s.openOrReport(); rc != report::Fertig)
        return rc;
    const QStringList plants = s.link().plantList();
    for (qsizetype i = 0; i < plants.size(); ++i)
        report::ausgabe(QStringLiteral("Anlage %1: %2%3").arg(i + 1).arg(plants.at(i),
                                                             i + 1 == opt.plant ? QStringLiteral(" *") : QString()));
    const QString fmt = QStringLiteral("dd.MM.yyyy");
    report::ausgabe(QStringLiteral("Tagebuch: %1 bis %2 (%3 Tage)")
                        .arg(s.link().firstDay().toString(fmt), s.link().lastDay().toString(fmt))
                        .arg(s.link().recordCount()));
    report::ausgabe(QStringLiteral("Parameter: %1").arg(s.katalog().positionCount()));
    report::ausgabe(QStringLiteral("Benutzer: %1").arg(s.link().loggedIn() ? s.link().userName() : QStringLiteral("Gast")));
    return report::Fertig;
}

} // namespace

TAROLOG_SUBCOMMAND(QStringLiteral("info"),
                   QStringLiteral("info\nAnlagen des Servers, Zeitraum des Tagebuchs und Zahl der Parameter der Anlage"),
                   info);
