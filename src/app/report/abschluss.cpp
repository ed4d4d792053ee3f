// "abschluss": the month-end closing without a person. For each plant the month is checked for
// what its reports lack, evaluated, stored as the monthly report window's "Ja" stores it, and
// archived (report PDF, monthly table, gap list); closing December also stores the year's
// statistics and archives the annual report. A stored month is what the authority got: it is
// left alone unless --neu is given, so the closing can run again and again and picks up where
// an earlier run stopped.
#include "app/report/auswerten.h"

#include "calc/InterneVariablen.h"
#include "output/grid.h"
#include "protocol/rechte.h"
#include "model/helpers.h"
#include "model/yearstatistics.h"
#include "reports/monthly/monatsluecken.h"
#include "reports/monthly/monatstabelle.h"
#include "model/monthresult.h"
#include "session/monatsergebnis.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <unistd.h>

namespace {

struct Auftrag {
    QDate von, bis; // first days of the first and the last month to close
    bool allePlants = false;
    bool neu = false;
    bool pruefen = false;
    std::optional<QString> archiv;
};

QString mmjjjj(const QDate& d) { return d.toString(QStringLiteral("MM.yyyy")); }

std::optional<QDate> monatAus(const QString& text)
{
    static const QRegularExpression re(QStringLiteral("^(\\d{1,2})\\.(\\d{4})$"));
    const auto m = re.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    const QDate d(m.captured(2).toInt(), m.captured(1).toInt(), 1);
    if (!d.isValid() || d.year() < 1900)
        return std::nullopt;
    return d;
}

// A plant's name as a folder name: what a file system or a path could misread becomes "_".
QString ordnerName(const QString& anlage, int n)
{
    QString s = anlage.trimmed();
    static const QRegularExpression unsafe(QStringLiteral("[^\\w äöüÄÖÜß.,()+-]"));
    s.replace(unsafe, QStringLiteral("_"));
    while (s.startsWith(QLatin1Char('.')))
        s.remove(0, 1);
    return s.isEmpty() ? QStringLiteral("Anlage_%1").arg(n) : s;
}

// Progress for a person at a terminal; a timer's log gets the result lines only.
void schritt(const QString& text)
{
    static const bool terminal = ::isatty(STDERR_FILENO) != 0;
    if (terminal)
        report::fehler(QStringLiteral("… ") + text);
}

struct Archivpfade {
    QString ordner, pdf, tabelle, luecken;
};

Archivpfade archivpfade(const QString& wurzel, const QString& anlage, int month, int year)
{
    Archivpfade p;
    p.ordner = QDir(wurzel).filePath(anlage + QLatin1Char('/') + QString::number(year));
    p.pdf = QDir(p.ordner).filePath(QStringLiteral("Monatsbericht_%1_%2.pdf").arg(year).arg(month, 2, 10, QLatin1Char('0')));
    p.tabelle = QDir(p.ordner).filePath(QStringLiteral("Monatstabelle_%1.TXT").arg(year));
    p.luecken = QDir(p.ordner).filePath(QStringLiteral("Luecken.txt"));
    return p;
}

struct Jahrespfade {
    QString pdf, xls, xlsx;
};

Jahrespfade jahrespfade(const QString& wurzel, const QString& anlage, int year)
{
    const QDir d(QDir(wurzel).filePath(anlage + QLatin1Char('/') + QString::number(year)));
    return {d.filePath(QStringLiteral("Jahresbericht_%1.pdf").arg(year)),
            d.filePath(QStringLiteral("Jahresbericht_%1.xls").arg(year)),
            d.filePath(QStringLiteral("Jahresbericht_%1.xlsx").arg(year))};
}

// Luecken.txt holds one section per month, "Monat MM.JJJJ" and its lines; closing a month again
// replaces its section and keeps the others in month order.
bool lueckenSchreiben(const QString& path, int month, int year, const QStringList& zeilen, QString& error)
{
    QMap<QString, QStringList> abschnitte; // key "JJJJ-MM"
    QFile alt(path);
    if (alt.open(QIODevice::ReadOnly)) {
        QString key;
        static const QRegularExpression kopf(QStringLiteral("^Monat (\\d{2})\\.(\\d{4})$"));
        for (const QString& line : QString::fromUtf8(alt.readAll()).split(QLatin1Char('\n'))) {
            const QString l = QString(line).remove(QLatin1Char('\r'));
            if (const auto m = kopf.match(l); m.hasMatch())
                key = m.captured(2) + QLatin1Char('-') + m.captured(1);
            else if (!key.isEmpty() && !l.isEmpty())
                abschnitte[key] << l;
        }
    }
    const QString key = QStringLiteral("%1-%2").arg(year).arg(month, 2, 10, QLatin1Char('0'));
    abschnitte[key] = zeilen.isEmpty() ? QStringList{QStringLiteral("Keine Lücken.")} : zeilen;
    QString text;
    for (auto it = abschnitte.cbegin(); it != abschnitte.cend(); ++it) {
        text += QStringLiteral("Monat %1.%2\r\n").arg(it.key().mid(5), it.key().left(4));
        for (const QString& l : it.value())
            text += l + QStringLiteral("\r\n");
        text += QStringLiteral("\r\n");
    }
    return report::writeFileAtomically(path, text.toUtf8(), error);
}

// The monthly tables window's year table: read back from the archive, the month's column filled
// from the evaluation, written again.
bool tabelleSchreiben(report::Session& s, const MonatsAuswertung& a, int month, const QString& path)
{
    Monatsvariablen_schreiben(a, s.rollen(), s.anlagenwerte().ausbaugroesse, s.interneVariablen());
    Monatstabelle t;
    if (QFile::exists(path)) {
        Grid g(Monatstabelle::kZeilen, Monatstabelle::kSpalten);
        if (!Grid_laden(g, path, QLatin1Char('\t'), s.prompt()))
            return false;
        for (int r = 1; r < Monatstabelle::kZeilen; ++r)
            for (int c = 0; c < Monatstabelle::kSpalten; ++c)
                t.zellen[r][c] = g.cell(r, c);
    }
    t.eintragen(month, s.interneVariablen(), s.variablenGrid(), nullptr);
    Grid g(Monatstabelle::kZeilen, Monatstabelle::kSpalten);
    for (int r = 0; r < Monatstabelle::kZeilen; ++r)
        for (int c = 0; c < Monatstabelle::kSpalten; ++c)
            g.setCell(r, c, t.zellen[r][c]);
    return Grid_speichern(g, path, QLatin1Char('\t'), s.prompt());
}

bool monatGespeichert(ServerLink& link, int month, int year)
{
    return monatsbericht::holen(link, month, year).ok;
}

bool jahrGespeichert(ServerLink& link, int year)
{
    return link.jahresstatistikHolen(year).ok;
}

MonatsLuecken luecken(report::Session& s, int month, int year)
{
    ServerLink& link = s.link();
    const std::vector<DayRecord> tage =
        monatsdateiTage(ServerLink::localPath(link.monthFileName(month, year)), month, year);
    std::optional<DayRecord> vortag;
    const QDate vor = QDate(year, month, 1).addDays(-1);
    if (link.firstDay().isValid() && vor >= link.firstDay() && link.Monat_Holen(vor.month(), vor.year()) == 0) {
        for (const DayRecord& r : monatsdateiTage(ServerLink::localPath(link.monthFileName(vor.month(), vor.year())),
                                                  vor.month(), vor.year()))
            if (r.date() == vor)
                vortag = r;
    }
    return monatsLuecken(tage, vortag ? &*vortag : nullptr, month, year, s.rollen(), s.katalog(), s.formeln());
}

// One month of one plant; the closing's line goes to stdout. False when something failed.
bool monatAbschliessen(report::Session& s, const QString& anlage, const QString& ordner, const QDate& monat,
                       const Auftrag& auftrag)
{
    const int month = monat.month(), year = monat.year();
    const QString kopf = QStringLiteral("%1 %2: ").arg(anlage, mmjjjj(monat));
    report::HeadlessPrompt& hp = s.headlessPrompt();
    hp.vergessen();
    s.setWorkingDate(monat);
    ServerLink& link = s.link();
    const bool pumpe = s.anlagenwerte().pumpstation;

    schritt(kopf + QStringLiteral("Prüfung"));
    if (link.Monat_Holen(month, year) != 0) {
        report::ausgabe(kopf + QStringLiteral("Fehler – Monatsdaten konnten nicht gelesen werden."));
        return false;
    }
    const MonatsLuecken l = luecken(s, month, year);
    const QString lueckenText = l.leer() ? QString() : QStringLiteral("; ") + l.kurz();
    if (auftrag.pruefen) {
        report::ausgabe(kopf + (l.leer() ? QStringLiteral("nichts fehlt.") : l.kurz()));
        for (const QString& z : l.zeilen(month, year))
            report::ausgabe(QStringLiteral("  ") + z);
        return true;
    }

    const bool gespeichert = !pumpe && monatGespeichert(link, month, year);
    const bool jahresende = month == 12;
    const bool jahrGesp = jahresende && jahrGespeichert(link, year);
    const std::optional<Archivpfade> pfade =
        auftrag.archiv ? std::optional(archivpfade(*auftrag.archiv, ordner, month, year)) : std::nullopt;
    const std::optional<Jahrespfade> jpfade =
        auftrag.archiv && jahresende ? std::optional(jahrespfade(*auftrag.archiv, ordner, year)) : std::nullopt;
    const bool jahrArchivDa =
        !jpfade || (QFile::exists(jpfade->pdf) && QFile::exists(jpfade->xls) && QFile::exists(jpfade->xlsx));
    const bool archivDa =
        !pfade || (QFile::exists(pfade->pdf) && (pumpe || QFile::exists(pfade->tabelle)) && jahrArchivDa);
    // A pumping station has no monthly result to store: without an archive its month has nothing
    // to keep.
    if (pumpe && !pfade && !jahresende) {
        report::ausgabe(kopf + QStringLiteral("Pumpstation – kein Monatsbericht zu speichern."));
        return true;
    }
    const bool fertig = (pumpe || gespeichert) && (!jahresende || jahrGesp) && archivDa;
    if (fertig && !auftrag.neu) {
        report::ausgabe(kopf + QStringLiteral("bereits abgeschlossen, nichts geändert."));
        return true;
    }

    const bool speichern = !pumpe && (!gespeichert || auftrag.neu);
    // A store that will be refused is refused before anything is computed or written.
    if (speichern && !s.rechtPruefen(rechte::MonatsprotokollSpeichern)) {
        report::ausgabe(kopf + QStringLiteral("Fehler – Monatsbericht nicht gespeichert: keine ausreichenden Rechte."));
        return false;
    }
    schritt(kopf + QStringLiteral("Auswertung"));
    const auto a = report::monatAuswerten(s, month, year, {!speichern && gespeichert, false});
    if (!a) {
        report::ausgabe(kopf + QStringLiteral("Fehler – die Auswertung ist nicht durchgelaufen, nichts gespeichert."));
        return false;
    }
    QStringList getan;
    if (speichern) {
        schritt(kopf + QStringLiteral("Speichern"));
        QString error;
        const auto r = monatsbericht::speichern(s, month, year, a->ergebnis, a->motxt, &error);
        if (r != monatsbericht::SpeichernErgebnis::Gespeichert) {
            report::ausgabe(kopf + QStringLiteral("Fehler – Monatsbericht nicht gespeichert: %1")
                                       .arg(r == monatsbericht::SpeichernErgebnis::KeineRechte
                                                ? QStringLiteral("keine ausreichenden Rechte.")
                                                : error.simplified()));
            return false;
        }
        getan << QStringLiteral("Monatsbericht gespeichert");
    } else if (!pumpe) {
        getan << QStringLiteral("gespeicherter Monatsbericht");
    }

    bool ok = true;
    if (pfade) {
        schritt(kopf + QStringLiteral("Archiv"));
        QString error;
        if (!QDir().mkpath(pfade->ordner)) {
            report::ausgabe(kopf + QStringLiteral("Fehler – Archivordner %1 kann nicht angelegt werden.").arg(pfade->ordner));
            return false;
        }
        int dateien = 0;
        if (report::monatsPdf(pfade->pdf, s, *a, month, year, false))
            ++dateien;
        else
            ok = false;
        if (!pumpe) {
            if (tabelleSchreiben(s, *a, month, pfade->tabelle))
                ++dateien;
            else
                ok = false;
        }
        if (lueckenSchreiben(pfade->luecken, month, year, l.zeilen(month, year), error))
            ++dateien;
        else {
            report::fehler(error);
            ok = false;
        }
        getan << (dateien == 1 ? QStringLiteral("1 Datei im Archiv") : QStringLiteral("%1 Dateien im Archiv").arg(dateien));
    }

    if (jahresende && (!jahrGesp || auftrag.neu || !jahrArchivDa)) {
        schritt(kopf + QStringLiteral("Jahresbericht %1").arg(year));
        hp.vergessen();
        report::JahresAusgaben out;
        out.zeilen = false;
        out.store = !jahrGesp || auftrag.neu;
        if (jpfade) {
            out.pdf = jpfade->pdf;
            out.xls = jpfade->xls;
            out.xlsx = jpfade->xlsx;
        }
        if (out.store && !s.rechtPruefen(rechte::JahresberichtSpeichern)) {
            getan << QStringLiteral("Fehler – Jahresstatistik %1 nicht gespeichert: keine ausreichenden Rechte").arg(year);
            ok = false;
        } else if (report::jahrBerichten(s, year, out) != report::Fertig) {
            getan << QStringLiteral("Fehler beim Jahresbericht %1").arg(year);
            ok = false;
        } else {
            getan << (out.store ? QStringLiteral("Jahresstatistik %1 gespeichert").arg(year)
                                : QStringLiteral("Jahresbericht %1 im Archiv").arg(year));
        }
        s.setWorkingDate(monat);
    }

    report::ausgabe(kopf + (ok ? QStringLiteral("abgeschlossen") : QStringLiteral("Fehler")) +
                    (getan.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(getan.join(QStringLiteral(", ")))) +
                    lueckenText);
    return ok;
}

int abschluss(const report::CommonOptions& optIn, QStringList args)
{
    QString error;
    Auftrag auftrag;
    auftrag.archiv = report::takeValue(args, QStringLiteral("--archiv"), error);
    const auto seit = report::takeValue(args, QStringLiteral("--seit"), error);
    auftrag.allePlants = report::takeFlag(args, QStringLiteral("--alle-anlagen"));
    auftrag.neu = report::takeFlag(args, QStringLiteral("--neu"));
    auftrag.pruefen = report::takeFlag(args, QStringLiteral("--pruefen"));
    if (!error.isEmpty()) {
        report::fehler(error);
        return report::Aufruffehler;
    }
    const QDate heute = QDate::currentDate();
    const QDate letzterVoller = QDate(heute.year(), heute.month(), 1).addMonths(-1);
    auftrag.bis = letzterVoller;
    if (args.size() > 1 || (args.size() == 1 && !monatAus(args.first()))) {
        report::fehler(QStringLiteral("Unerwartete Argumente: %1 (erwartet: MM.JJJJ)").arg(args.join(QLatin1Char(' '))));
        return report::Aufruffehler;
    }
    if (args.size() == 1)
        auftrag.bis = *monatAus(args.first());
    auftrag.von = auftrag.bis;
    if (seit) {
        const auto v = monatAus(*seit);
        if (!v) {
            report::fehler(QStringLiteral("Ungültiger Monat bei --seit: %1 (erwartet: MM.JJJJ)").arg(*seit));
            return report::Aufruffehler;
        }
        auftrag.von = *v;
    }
    if (auftrag.bis > letzterVoller) {
        const QDate ab = auftrag.bis.addMonths(1);
        report::fehler(QStringLiteral("Der Monat %1 läuft noch; abschließen lässt er sich ab dem %2.")
                           .arg(mmjjjj(auftrag.bis), ab.toString(QStringLiteral("dd.MM.yyyy"))));
        return report::Aufruffehler;
    }
    if (auftrag.von > auftrag.bis) {
        report::fehler(QStringLiteral("--seit %1 liegt nach dem Monat %2.").arg(mmjjjj(auftrag.von), mmjjjj(auftrag.bis)));
        return report::Aufruffehler;
    }
    if (auftrag.archiv)
        auftrag.archiv = QDir(*auftrag.archiv).absolutePath();

    report::CommonOptions opt = optIn;
    // One password for all plants: standard input is read once.
    if (!opt.user.isEmpty() && !opt.password)
        opt.password = report::passwortLesen();

    bool ok = true;
    const int erste = opt.plant;
    int letzte = opt.plant;
    for (int n = erste; n <= letzte; ++n) {
        opt.plant = n;
        report::Session s(opt);
        QString why;
        const int rc = s.open(why);
        if (n == erste && auftrag.allePlants && !s.anlagen().isEmpty()) {
            letzte = int(s.anlagen().size());
        }
        const QString anlage = n <= s.anlagen().size() ? s.anlagen().at(n - 1).trimmed() : QStringLiteral("Anlage %1").arg(n);
        if (rc != report::Fertig) {
            report::ausgabe(QStringLiteral("%1: Fehler – %2").arg(anlage, why));
            if (rc == report::Aufruffehler && n == erste && s.anlagen().isEmpty())
                return rc; // no server: nothing else can work either
            ok = false;
            continue;
        }
        if (auftrag.archiv && !s.anlagenwerte().pumpstation && !s.interneVariablenBereit()) {
            // The archived tables would carry variables the plant never set.
            report::ausgabe(QStringLiteral("%1: Fehler – ohne interne Variablen wird nichts abgeschlossen.").arg(anlage));
            ok = false;
            continue;
        }
        const QString ordner = ordnerName(anlage, n);
        const QDate erster = s.link().firstDay();
        bool einer = false;
        for (QDate m = auftrag.von; m <= auftrag.bis; m = m.addMonths(1)) {
            // Months before the logbook began have nothing to close.
            if (erster.isValid() && m.addMonths(1) <= erster)
                continue;
            einer = true;
            ok = monatAbschliessen(s, anlage, ordner, m, auftrag) && ok;
        }
        if (!einer)
            report::ausgabe(QStringLiteral("%1: keine Monate im Tagebuch zwischen %2 und %3.")
                                .arg(anlage, mmjjjj(auftrag.von), mmjjjj(auftrag.bis)));
    }
    return ok ? report::Fertig : report::Fehlgeschlagen;
}

} // namespace

TAROLOG_SUBCOMMAND(
    QStringLiteral("abschluss"),
    QStringLiteral("abschluss [MM.JJJJ] [--seit MM.JJJJ] [--alle-anlagen] [--archiv ORDNER] [--neu] [--pruefen]\n"
                   "Monatsabschluss: prüft den Monat (Vorgabe: der letzte vollständige), wertet ihn aus, speichert\n"
                   "den Monatsbericht wie \"Neuen Monatsbericht speichern ? – Ja\" (braucht --user mit Recht) und legt\n"
                   "im Archiv ORDNER/{Anlage}/{JJJJ}/ Monatsbericht (PDF), Monatstabelle und Luecken.txt ab;\n"
                   "mit dem Dezember auch Jahresstatistik, Jahresbericht (PDF, XLS, XLSX).\n"
                   "--seit MM.JJJJ    alle Monate von diesem bis zum genannten abschließen\n"
                   "--alle-anlagen    jede Anlage des Servers (sonst die mit --plant gewählte)\n"
                   "--neu             gespeicherte Monate neu berechnen und ersetzen (sonst bleiben sie, wie sie sind)\n"
                   "--pruefen         nur auflisten, was den Berichten des Monats fehlt; nichts speichern"),
    abschluss);
