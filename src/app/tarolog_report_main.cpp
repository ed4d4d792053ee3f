// tarolog-report: every report and export of the workstation without a window. Talks to the data
// server like the workstation, in a working directory of its own, and answers the questions the
// evaluations ask with fixed answers that it prints to stderr.
#include "app/report/cli.h"
#include "model/meldungen.h"
#include "model/programmstart.h"
#include "model/standardport.h"
#include "output/pagewriter.h"

#include <QGuiApplication>
#include <algorithm>

namespace {

QString hilfe()
{
    QString t = QStringLiteral(
        "tarolog-report [Optionen] BEFEHL [Argumente]\n"
        "Erstellt Berichte und Exporte des Betriebstagebuchs ohne Fenster.\n\n"
        "Optionen für alle Befehle:\n"
        "  --server HOST    Datenserver (Vorgabe: localhost)\n"
        "  --port N         Port des Datenservers (Vorgabe: %1)\n"
        "  --serverdaten DIR  Adresse und Port aus DIR/vazaduvizozid.ini des Servers auf diesem Rechner\n"
        "  --plant N        Anlage N des Servers (Vorgabe: 1)\n"
        "  --user NAME      anmelden; das Kennwort steht in der ersten Zeile der Standardeingabe\n"
        "  --workdir DIR    Arbeitsverzeichnis (Vorgabe: ein temporäres Verzeichnis)\n"
        "  --help           diese Hilfe\n\n"
        "Befehle:\n")
                    .arg(kStandardPort);
    auto list = report::subcommands();
    std::sort(list.begin(), list.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
    for (const report::Subcommand& s : list) {
        const QStringList lines = s.usage.split(QLatin1Char('\n'));
        for (qsizetype i = 0; i < lines.size(); ++i)
            t += (i == 0 ? QStringLiteral("  ") : QStringLiteral("      ")) + lines.at(i) + QLatin1Char('\n');
    }
    t += QStringLiteral("\nRückgabewerte: 0 fertig, 1 Auswertung oder Übertragung fehlgeschlagen, "
                        "2 Aufruffehler oder kein Server.\n"
                        "Jede Entscheidung der Auswertung wird als Zeile \"Frage: … → …\" auf stderr "
                        "ausgegeben.");
    return t;
}

} // namespace

int main(int argc, char** argv)
{
    // PDFs are drawn with Qt's painter and fonts; no display is needed or wanted.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    laufzeitVerzeichnisVorbereiten();
    QGuiApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("tarolog-report"));
    // Its stderr carries only its own lines; without the translations Qt's few texts stay English.
    qtDeutschLaden(app);
    installFaceSubstitutions();
    QStringList args = app.arguments().mid(1);
    if (args.isEmpty() || args.contains(QStringLiteral("--help")) || args.contains(QStringLiteral("-h"))) {
        report::ausgabe(hilfe());
        return args.isEmpty() ? report::Aufruffehler : report::Fertig;
    }
    report::CommonOptions opt;
    QString error;
    if (!report::parseCommonOptions(args, opt, error)) {
        report::fehler(error);
        return report::Aufruffehler;
    }
    if (args.isEmpty()) {
        report::fehler(QStringLiteral("Kein Befehl angegeben (tarolog-report --help)."));
        return report::Aufruffehler;
    }
    const QString name = args.takeFirst();
    for (const report::Subcommand& s : report::subcommands()) {
        if (s.name == name) {
            try {
                return s.run(opt, args);
            } catch (const std::exception& e) {
                report::fehler(QStringLiteral("Fehler ! %1: %2").arg(name, QString::fromLocal8Bit(e.what())));
            } catch (...) {
                report::fehler(QStringLiteral("Fehler ! %1").arg(name));
            }
            return report::Fehlgeschlagen;
        }
    }
    report::fehler(QStringLiteral("Unbekannter Befehl: %1 (tarolog-report --help)").arg(name));
    return report::Aufruffehler;
}
