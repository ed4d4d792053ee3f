// "abschluss": the month-end closing without a person. For each plant the month is checked for
// what its reports lack, evaluated, stored as the monthly report window's "Ja" stores it, and
// archived (report PDF, monthly table, gap list); closing December also stores the year's
// statistics and archives the annual report. A stored month is what the authority got: it is
// left alone unless --neu is given, so the closing can run again and again and picks up where
// an earlier run stopped. "Closed" means complete: the stored result and every part of the
// archive; a run fills in what is missing. A year is stored only from all its stored months, and
// a stored month whose days changed since is named on every run.
#include "app/report/auswerten.h"

#include "calc/InterneVariablen.h"
#include "model/atomicfile.h"
#include "model/cp1252.h"
#include "model/catalogue.h"
#include "model/dayrecord.h"
#include "output/grid.h"
#include "protocol/rechte.h"
#include "model/helpers.h"
#include "model/yearstatistics.h"
#include "reports/monthly/monatsluecken.h"
#include "reports/monthly/monatstabelle.h"
#include "model/monthresult.h"
#include "session/monatsergebnis.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QThread>
#include <map>
#include <set>
#include <unistd.h>

namespace {

// Exit code of a run that found a closed month whose days changed after it was stored.
constexpr int kNachDemAbschlussGeaendert = 3;

struct Auftrag {
    QDate von, bis; // first days of the first and the last month to close
    bool seitGegeben = false; // without --seit and month: from the month after the last stored one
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

// Texts in the archive are Windows-1252 like every file the programs write; a gap list an
// earlier release wrote in UTF-8 is still read as such.
QString textLesen(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    const QByteArray bytes = f.readAll();
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString alsUtf8 = utf8.decode(bytes);
    const bool nurAscii = std::all_of(bytes.cbegin(), bytes.cend(), [](char c) { return uchar(c) < 0x80; });
    return !nurAscii && !utf8.hasError() ? alsUtf8 : cp1252::decode(bytes);
}

const QRegularExpression& lueckenKopf()
{
    static const QRegularExpression kopf(QStringLiteral("^Monat (\\d{2})\\.(\\d{4})$"));
    return kopf;
}

// Luecken.txt holds one section per month, "Monat MM.JJJJ" and its lines; closing a month again
// replaces its section and keeps the others in month order.
bool lueckenSchreiben(const QString& path, int month, int year, const QStringList& zeilen, QString& error)
{
    QMap<QString, QStringList> abschnitte; // key "JJJJ-MM"
    QString key;
    for (const QString& line : textLesen(path).split(QLatin1Char('\n'))) {
        const QString l = QString(line).remove(QLatin1Char('\r'));
        if (const auto m = lueckenKopf().match(l); m.hasMatch())
            key = m.captured(2) + QLatin1Char('-') + m.captured(1);
        else if (!key.isEmpty() && !l.isEmpty())
            abschnitte[key] << l;
    }
    key = QStringLiteral("%1-%2").arg(year).arg(month, 2, 10, QLatin1Char('0'));
    abschnitte[key] = zeilen.isEmpty() ? QStringList{QStringLiteral("Keine Lücken.")} : zeilen;
    QString text;
    for (auto it = abschnitte.cbegin(); it != abschnitte.cend(); ++it) {
        text += QStringLiteral("Monat %1.%2\r\n").arg(it.key().mid(5), it.key().left(4));
        for (const QString& l : it.value())
            text += l + QStringLiteral("\r\n");
        text += QStringLiteral("\r\n");
    }
    return writeFileWhole(path, cp1252::encode(text), error);
}

bool lueckenHatMonat(const QString& path, int month, int year)
{
    const QString kopf = QStringLiteral("Monat %1.%2").arg(month, 2, 10, QLatin1Char('0')).arg(year);
    for (const QString& line : textLesen(path).split(QLatin1Char('\n')))
        if (QString(line).remove(QLatin1Char('\r')) == kopf)
            return true;
    return false;
}

// A PDF cut by a full disk or a killed run has no trailer: it would not open for the authority.
bool pdfGanz(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly) || f.size() < 64 || !f.read(5).startsWith("%PDF-"))
        return false;
    f.seek(std::max<qint64>(0, f.size() - 1024));
    return f.readAll().contains("%%EOF");
}

// The year table has the month's column when a named variable row holds a value there; a table
// without any named row (no variables defined) has nothing to miss.
bool tabelleHatMonat(const QString& path, int month)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly) || f.size() == 0)
        return false;
    bool benannt = false;
    for (const QByteArray& line : f.readAll().split('\n')) {
        const QList<QByteArray> zellen = line.trimmed().isEmpty() ? QList<QByteArray>() : line.split('\t');
        if (zellen.size() < 2 || zellen[1].trimmed().isEmpty())
            continue;
        benannt = true;
        if (zellen.size() > month + 1 && !zellen[month + 1].trimmed().isEmpty())
            return true;
    }
    return !benannt;
}

// A file the authority may hold is kept beside its replacement as "{name}.v{n}.{ext}" (a hard
// link, so the old bytes stay as they were whatever happens to the new file).
bool aufbewahren(const QString& path, QString& error)
{
    if (!QFile::exists(path))
        return true;
    const QFileInfo fi(path);
    for (int n = 1; n < 1000; ++n) {
        const QString alt = fi.dir().filePath(QStringLiteral("%1.v%2.%3").arg(fi.completeBaseName()).arg(n).arg(fi.suffix()));
        if (QFile::exists(alt))
            continue;
        if (::link(QFile::encodeName(path).constData(), QFile::encodeName(alt).constData()) == 0 || QFile::copy(path, alt))
            return true;
        break;
    }
    error = QStringLiteral("Die bisherige Datei %1 kann nicht aufbewahrt werden; sie wird nicht ersetzt.").arg(path);
    return false;
}

// The monthly tables window's year table: read back from the archive, the month's column filled
// from the evaluation, written again.
bool tabelleSchreiben(report::Session& s, const MonatsAuswertung& a, int month, const QString& path)
{
    Monatsvariablen_schreiben(a, s.rollen(), s.anlagenwerte().ausbaugroesse, s.interneVariablen());
    Monatstabelle t;
    // A cut or empty table (a full disk in an earlier release) is laid out anew rather than read
    // back as if its missing rows had never been.
    if (QFileInfo(path).size() > 0) {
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

enum class Ergebnis { Ok, Fehler, Geaendert };

Ergebnis schlechter(Ergebnis a, Ergebnis b)
{
    return a == Ergebnis::Fehler || b == Ergebnis::Fehler         ? Ergebnis::Fehler
           : a == Ergebnis::Geaendert || b == Ergebnis::Geaendert ? Ergebnis::Geaendert
                                                                  : Ergebnis::Ok;
}

QString wertText(double v)
{
    if (isMissingTolerant(v) || !std::isfinite(v))
        return QStringLiteral("leer");
    QString t = QString::number(v, 'f', 3);
    while (t.contains(QLatin1Char('.')) && (t.endsWith(QLatin1Char('0')) || t.endsWith(QLatin1Char('.'))))
        t.chop(1);
    return t.replace(QLatin1Char('.'), QLatin1Char(','));
}

// The value changes of the month's days after the month was closed (seit: the archived report's
// time; without an archive every recorded change counts), one "05.10. BSB5 Zulauf 283 → 398" per
// day and value with its first old and last new value.
QStringList aenderungenSeit(report::Session& s, int month, int year, const QDateTime& seit)
{
    ServerLink& link = s.link();
    struct Aenderung {
        double alt, neu;
        QDateTime zeit;
    };
    std::map<std::pair<QDate, int>, Aenderung> je;
    const QDate erster(year, month, 1);
    for (QDate d = erster; d.month() == month; d = d.addDays(1)) {
        const ServerLink::Verlauf v = link.Verlauf_Holen(d);
        if (v.status != ServerLink::VerlaufStatus::Ok)
            return {};
        for (const ServerLink::VerlaufEintrag& e : v.eintraege) {
            // The history keeps whole seconds: a change in the archive's own second counts.
            if (seit.isValid() && e.zeit.toSecsSinceEpoch() < seit.toSecsSinceEpoch())
                continue;
            const auto key = std::make_pair(e.tag, e.index);
            auto it = je.find(key);
            if (it == je.end())
                je.emplace(key, Aenderung{e.alt, e.neu, e.zeit});
            else
                it->second.neu = e.neu, it->second.zeit = e.zeit;
        }
    }
    QStringList out;
    for (const auto& [key, a] : je) {
        if (a.alt == a.neu)
            continue;
        const ParameterDef& def = s.katalog().byIndex(key.second);
        const QString name = def.name.trimmed().isEmpty() ? QStringLiteral("Wert %1").arg(key.second) : def.name.simplified();
        out << QStringLiteral("%1 %2 %3 → %4")
                   .arg(key.first.toString(QStringLiteral("dd.MM.")), name, wertText(a.alt), wertText(a.neu));
    }
    return out;
}

struct Archivstand {
    bool pdf = true, tabelle = true, luecken = true;
    bool komplett() const { return pdf && tabelle && luecken; }
};

Archivstand archivstand(const std::optional<Archivpfade>& pfade, int month, int year, bool pumpe)
{
    Archivstand a;
    if (!pfade)
        return a;
    a.pdf = pdfGanz(pfade->pdf);
    a.tabelle = pumpe || tabelleHatMonat(pfade->tabelle, month);
    a.luecken = lueckenHatMonat(pfade->luecken, month, year);
    return a;
}

bool jahrArchivGanz(const std::optional<Jahrespfade>& j)
{
    return !j || (pdfGanz(j->pdf) && QFileInfo(j->xls).size() > 0 && QFileInfo(j->xlsx).size() > 0);
}

// The months of the year that must be stored before the year is: from January or the logbook's
// first month to December. Empty when all are there.
QList<int> fehlendeMonate(report::Session& s, int year)
{
    QList<int> fehlt;
    const QDate erster = s.link().firstDay();
    for (int m = 1; m <= 12; ++m) {
        if (erster.isValid() && QDate(year, m, 1).addMonths(1) <= erster)
            continue;
        if (!monatGespeichert(s.link(), m, year))
            fehlt << m;
    }
    return fehlt;
}

struct Plant {
    QString anlage, ordner;
    bool pumpe = false;
};

// The year's statistics and annual report: stored only from twelve stored months. Returns what
// to add to the December line, or the year's own line when called for a year whose months
// changed.
Ergebnis jahrAbschliessen(report::Session& s, const Plant& p, int year, const Auftrag& auftrag, bool speichern,
                          QStringList& getan)
{
    const std::optional<Jahrespfade> jpfade =
        auftrag.archiv ? std::optional(jahrespfade(*auftrag.archiv, p.ordner, year)) : std::nullopt;
    if (!p.pumpe) {
        const QList<int> fehlt = fehlendeMonate(s, year);
        if (!fehlt.isEmpty()) {
            QStringList m;
            for (int x : fehlt)
                m << QString::number(x);
            getan << QStringLiteral("Jahr %1 unvollständig: Monate %2 fehlen").arg(year).arg(m.join(QStringLiteral(", ")));
            return Ergebnis::Fehler;
        }
    }
    schritt(QStringLiteral("%1: Jahresbericht %2").arg(p.anlage).arg(year));
    s.headlessPrompt().vergessen();
    report::JahresAusgaben out;
    out.zeilen = false;
    out.store = speichern;
    if (jpfade) {
        QString error;
        if (auftrag.neu && (!aufbewahren(jpfade->pdf, error) || !aufbewahren(jpfade->xls, error) ||
                            !aufbewahren(jpfade->xlsx, error))) {
            getan << QStringLiteral("Fehler – %1").arg(error);
            return Ergebnis::Fehler;
        }
        out.pdf = jpfade->pdf;
        out.xls = jpfade->xls;
        out.xlsx = jpfade->xlsx;
    }
    if (out.store && !s.rechtPruefen(rechte::JahresberichtSpeichern)) {
        getan << QStringLiteral("Fehler – Jahresstatistik %1 nicht gespeichert: keine ausreichenden Rechte").arg(year);
        return Ergebnis::Fehler;
    }
    if (report::jahrBerichten(s, year, out) != report::Fertig) {
        getan << QStringLiteral("Fehler beim Jahresbericht %1").arg(year);
        return Ergebnis::Fehler;
    }
    getan << (out.store ? QStringLiteral("Jahresstatistik %1 gespeichert").arg(year)
                        : QStringLiteral("Jahresbericht %1 im Archiv").arg(year));
    return Ergebnis::Ok;
}

struct MonatsLauf {
    bool still = false;     // a month added to complete its year: no line when nothing is to do
    bool neu = false;       // --neu applies to this month
    bool gespeichert = false; // out: the month's result was stored in this run
};

// One month of one plant; the closing's line goes to stdout.
Ergebnis monatAbschliessen(report::Session& s, const Plant& p, const QDate& monat, const Auftrag& auftrag,
                           MonatsLauf& lauf)
{
    const int month = monat.month(), year = monat.year();
    const QString kopf = QStringLiteral("%1 %2: ").arg(p.anlage, mmjjjj(monat));
    report::HeadlessPrompt& hp = s.headlessPrompt();
    hp.vergessen();
    s.setWorkingDate(monat);
    ServerLink& link = s.link();
    const bool pumpe = p.pumpe;

    schritt(kopf + QStringLiteral("Prüfung"));
    if (link.Monat_Holen(month, year) != 0) {
        report::ausgabe(kopf + QStringLiteral("Fehler – Monatsdaten konnten nicht gelesen werden."));
        return Ergebnis::Fehler;
    }
    const MonatsLuecken l = luecken(s, month, year);
    const QString lueckenText = l.leer() ? QString() : QStringLiteral("; ") + l.kurz();
    const std::optional<Archivpfade> pfade =
        auftrag.archiv ? std::optional(archivpfade(*auftrag.archiv, p.ordner, month, year)) : std::nullopt;

    // The stored month against its days as they are now: the authority holds the stored one.
    const auto alt = pumpe ? std::nullopt : std::optional(monatsbericht::holen(link, month, year));
    const bool gespeichert = alt && alt->ok;
    Ergebnis vergleich = Ergebnis::Ok;
    if (gespeichert) {
        {
            const auto frisch = report::monatAuswerten(s, month, year, {false, false});
            hp.vergessen();
            if (frisch && frisch->ergebnis.toBytes() != alt->wert.toBytes()) {
                const QDateTime seit = pfade && QFile::exists(pfade->pdf) ? QFileInfo(pfade->pdf).lastModified().toUTC()
                                                                          : QDateTime();
                QStringList was = aenderungenSeit(s, month, year, seit);
                constexpr int kHoechstens = 6;
                if (was.size() > kHoechstens) {
                    const qsizetype mehr = was.size() - kHoechstens;
                    was = was.mid(0, kHoechstens);
                    was << QStringLiteral("und %1 weitere").arg(mehr);
                }
                if (!auftrag.neu || !lauf.neu) {
                    report::ausgabe(kopf + QStringLiteral("nach dem Abschluss geändert: %1 – gespeicherter Bericht weicht ab, "
                                                          "mit --neu neu abschließen")
                                               .arg(was.isEmpty() ? QStringLiteral("Tageswerte") : was.join(QStringLiteral(", "))));
                    vergleich = Ergebnis::Geaendert;
                }
            }
        }
    }

    if (auftrag.pruefen) {
        report::ausgabe(kopf + (l.leer() ? QStringLiteral("nichts fehlt.") : l.kurz()));
        for (const QString& z : l.zeilen(month, year))
            report::ausgabe(QStringLiteral("  ") + z);
        return vergleich;
    }

    const bool neu = auftrag.neu && lauf.neu;
    const Archivstand da = archivstand(pfade, month, year, pumpe);
    // A pumping station has no monthly result to store: without an archive its month has nothing
    // to keep.
    if (pumpe && !pfade) {
        if (!lauf.still)
            report::ausgabe(kopf + QStringLiteral("Pumpstation – kein Monatsbericht zu speichern."));
        return Ergebnis::Ok;
    }
    const bool fertig = (pumpe || gespeichert) && da.komplett();
    if (fertig && !neu) {
        if (!lauf.still && vergleich == Ergebnis::Ok)
            report::ausgabe(kopf + QStringLiteral("bereits abgeschlossen, nichts geändert."));
        return vergleich;
    }

    const bool speichern = !pumpe && (!gespeichert || neu);
    // A store that will be refused is refused before anything is computed or written.
    if (speichern && !s.rechtPruefen(rechte::MonatsprotokollSpeichern)) {
        report::ausgabe(kopf + QStringLiteral("Fehler – Monatsbericht nicht gespeichert: keine ausreichenden Rechte."));
        return Ergebnis::Fehler;
    }
    schritt(kopf + QStringLiteral("Auswertung"));
    const auto a = report::monatAuswerten(s, month, year, {!speichern && gespeichert, false});
    if (!a) {
        report::ausgabe(kopf + QStringLiteral("Fehler – die Auswertung ist nicht durchgelaufen, nichts gespeichert."));
        return Ergebnis::Fehler;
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
            return Ergebnis::Fehler;
        }
        lauf.gespeichert = true;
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
            return Ergebnis::Fehler;
        }
        int dateien = 0;
        QStringList fehler;
        // What is there stays unless the month was stored anew: a run fills in what is missing.
        const bool alles = speichern || neu;
        if (alles || !da.pdf) {
            if (neu && !aufbewahren(pfade->pdf, error))
                fehler << error;
            else if (report::monatsPdf(pfade->pdf, s, *a, month, year, false))
                ++dateien;
            else
                fehler << QStringLiteral("%1 nicht geschrieben").arg(QFileInfo(pfade->pdf).fileName());
        }
        if (!pumpe && (alles || !da.tabelle)) {
            if (tabelleSchreiben(s, *a, month, pfade->tabelle))
                ++dateien;
            else
                fehler << QStringLiteral("%1 nicht geschrieben").arg(QFileInfo(pfade->tabelle).fileName());
        }
        if (alles || !da.luecken) {
            if (lueckenSchreiben(pfade->luecken, month, year, l.zeilen(month, year), error))
                ++dateien;
            else
                fehler << error;
        }
        getan << (dateien == 1 ? QStringLiteral("1 Datei im Archiv") : QStringLiteral("%1 Dateien im Archiv").arg(dateien));
        if (!fehler.isEmpty()) {
            ok = false;
            getan << fehler;
        }
    }

    report::ausgabe(kopf + (ok ? QStringLiteral("abgeschlossen") : QStringLiteral("Fehler")) +
                    (getan.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(getan.join(QStringLiteral(", ")))) +
                    lueckenText);
    return ok ? vergleich : Ergebnis::Fehler;
}

// The year after its December: stored when it is not yet, when one of its months was stored in
// this run, or with --neu; its archive completed. One line of its own.
Ergebnis jahrNachDezember(report::Session& s, const Plant& p, int year, const Auftrag& auftrag, bool monateGeaendert)
{
    const bool gespeichert = jahrGespeichert(s.link(), year);
    const bool archivGanz =
        jahrArchivGanz(auftrag.archiv ? std::optional(jahrespfade(*auftrag.archiv, p.ordner, year)) : std::nullopt);
    if (auftrag.pruefen || (gespeichert && archivGanz && !monateGeaendert && !auftrag.neu))
        return Ergebnis::Ok;
    QStringList getan;
    const Ergebnis e = jahrAbschliessen(s, p, year, auftrag, !gespeichert || monateGeaendert || auftrag.neu, getan);
    report::ausgabe(QStringLiteral("%1 %2: %3%4")
                        .arg(p.anlage)
                        .arg(year)
                        .arg(e == Ergebnis::Ok ? QStringLiteral("Jahr abgeschlossen (") : QStringLiteral("Fehler ("),
                             getan.join(QStringLiteral(", ")) + QLatin1Char(')')));
    return e;
}

// Without a month and --seit: from the month after the newest stored one (at most a year back),
// so a machine that was off catches up.
QDate nachholenAb(report::Session& s, const Plant& p, const Auftrag& auftrag)
{
    QDate m = auftrag.bis;
    for (int i = 0; i < 12; ++i, m = m.addMonths(-1)) {
        const bool da = p.pumpe ? auftrag.archiv && pdfGanz(archivpfade(*auftrag.archiv, p.ordner, m.month(), m.year()).pdf)
                                : monatGespeichert(s.link(), m.month(), m.year());
        if (da)
            return i == 0 ? auftrag.bis : m.addMonths(1);
    }
    return m.addMonths(1);
}

// The months of one plant's run: a range that reaches a December starts with that year's January
// (or the logbook's first month), so no year is stored from missing months.
struct Monat {
    QDate datum;
    bool ergaenzt = false; // not asked for, added to complete its year
};

std::vector<Monat> monateDerAnlage(QDate von, const QDate& bis, const QDate& erster)
{
    std::vector<Monat> out;
    const QDate dezember(von.year(), 12, 1);
    QDate start = von;
    if (bis >= dezember)
        start = QDate(von.year(), 1, 1);
    for (QDate m = start; m <= bis; m = m.addMonths(1)) {
        // Months before the logbook began have nothing to close.
        if (erster.isValid() && m.addMonths(1) <= erster)
            continue;
        out.push_back({m, m < von});
    }
    return out;
}

Ergebnis anlageAbschliessen(report::Session& s, const Plant& p, const Auftrag& auftragIn)
{
    Auftrag auftrag = auftragIn;
    if (!auftrag.seitGegeben)
        auftrag.von = nachholenAb(s, p, auftrag);
    const std::vector<Monat> monate = monateDerAnlage(auftrag.von, auftrag.bis, s.link().firstDay());
    if (monate.empty()) {
        report::ausgabe(QStringLiteral("%1: keine Monate im Tagebuch zwischen %2 und %3.")
                            .arg(p.anlage, mmjjjj(auftrag.von), mmjjjj(auftrag.bis)));
        return Ergebnis::Ok;
    }
    Ergebnis e = Ergebnis::Ok;
    std::set<int> geaenderteJahre;
    for (const Monat& m : monate) {
        MonatsLauf lauf;
        lauf.still = m.ergaenzt;
        lauf.neu = !m.ergaenzt;
        e = schlechter(e, monatAbschliessen(s, p, m.datum, auftrag, lauf));
        if (lauf.gespeichert)
            geaenderteJahre.insert(m.datum.year());
        if (m.datum.month() == 12) {
            e = schlechter(e, jahrNachDezember(s, p, m.datum.year(), auftrag, geaenderteJahre.count(m.datum.year()) > 0));
            geaenderteJahre.erase(m.datum.year());
        }
    }
    // A month stored after its year was: the year's statistics are evaluated again.
    for (int year : geaenderteJahre)
        if (jahrGespeichert(s.link(), year))
            e = schlechter(e, jahrNachDezember(s, p, year, auftrag, true));
    return e;
}

int abschluss(const report::CommonOptions& optIn, QStringList args)
{
    QString error;
    Auftrag auftrag;
    auftrag.archiv = report::takeValue(args, QStringLiteral("--archiv"), error);
    const auto seit = report::takeValue(args, QStringLiteral("--seit"), error);
    const auto warten = report::takeValue(args, QStringLiteral("--warten"), error);
    auftrag.allePlants = report::takeFlag(args, QStringLiteral("--alle-anlagen"));
    auftrag.neu = report::takeFlag(args, QStringLiteral("--neu"));
    auftrag.pruefen = report::takeFlag(args, QStringLiteral("--pruefen"));
    if (!error.isEmpty()) {
        report::fehler(error);
        return report::Aufruffehler;
    }
    bool wartenOk = true;
    const int wartezeit = warten ? warten->toInt(&wartenOk) : 60;
    if (!wartenOk || wartezeit < 0 || wartezeit > 3600) {
        report::fehler(QStringLiteral("Ungültige Wartezeit bei --warten: %1 (erwartet: Sekunden 0 … 3600)").arg(*warten));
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
    // A check looks at the one month asked for (or the last complete one), it catches nothing up.
    auftrag.seitGegeben = seit || args.size() == 1 || auftrag.pruefen;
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

    Ergebnis gesamt = Ergebnis::Ok;
    const int erste = opt.plant;
    int letzte = opt.plant;
    for (int n = erste; n <= letzte; ++n) {
        opt.plant = n;
        auto sitzung = std::make_unique<report::Session>(opt);
        QString why;
        int rc = sitzung->open(why);
        // A server that is still starting (the closing's unit and the server's started together)
        // is waited for; a plant server that stays away ends the run.
        if (n == erste && rc == report::Aufruffehler && sitzung->anlagen().isEmpty() && wartezeit > 0) {
            report::fehler(QStringLiteral("Der Server antwortet nicht; es wird bis zu %1 s gewartet …").arg(wartezeit));
            for (QDeadlineTimer frist(wartezeit * 1000LL);
                 rc == report::Aufruffehler && sitzung->anlagen().isEmpty() && !frist.hasExpired();) {
                QThread::msleep(500);
                sitzung.reset();
                sitzung = std::make_unique<report::Session>(opt);
                why.clear();
                rc = sitzung->open(why);
            }
        }
        report::Session& s = *sitzung;
        if (n == erste && auftrag.allePlants && !s.anlagen().isEmpty()) {
            letzte = int(s.anlagen().size());
        }
        const QString anlage = n <= s.anlagen().size() ? s.anlagen().at(n - 1).trimmed() : QStringLiteral("Anlage %1").arg(n);
        if (rc != report::Fertig) {
            report::ausgabe(QStringLiteral("%1: Fehler – %2").arg(anlage, why));
            if (rc == report::Aufruffehler && n == erste && s.anlagen().isEmpty())
                return rc; // no server: nothing else can work either
            gesamt = Ergebnis::Fehler;
            continue;
        }
        if (auftrag.archiv && !s.anlagenwerte().pumpstation && !s.interneVariablenBereit()) {
            // The archived tables would carry variables the plant never set.
            report::ausgabe(QStringLiteral("%1: Fehler – ohne interne Variablen wird nichts abgeschlossen.").arg(anlage));
            gesamt = Ergebnis::Fehler;
            continue;
        }
        gesamt = schlechter(gesamt, anlageAbschliessen(s, {anlage, ordnerName(anlage, n), s.anlagenwerte().pumpstation}, auftrag));
    }
    return gesamt == Ergebnis::Ok          ? report::Fertig
           : gesamt == Ergebnis::Geaendert ? kNachDemAbschlussGeaendert
                                           : report::Fehlgeschlagen;
}

} // namespace

TAROLOG_SUBCOMMAND(
    QStringLiteral("abschluss"),
    QStringLiteral("abschluss [MM.JJJJ] [--seit MM.JJJJ] [--alle-anlagen] [--archiv ORDNER] [--neu] [--pruefen] [--warten SEK]\n"
                   "Monatsabschluss: prüft den Monat (Vorgabe: der letzte vollständige), wertet ihn aus, speichert\n"
                   "den Monatsbericht wie \"Neuen Monatsbericht speichern ? – Ja\" (braucht --user mit Recht) und legt\n"
                   "im Archiv ORDNER/{Anlage}/{JJJJ}/ Monatsbericht (PDF), Monatstabelle und Luecken.txt ab;\n"
                   "mit dem Dezember auch Jahresstatistik, Jahresbericht (PDF, XLS, XLSX).\n"
                   "--seit MM.JJJJ    alle Monate von diesem bis zum genannten abschließen (Vorgabe ohne Monat: ab dem\n"
                   "                  Monat nach dem letzten gespeicherten, höchstens ein Jahr zurück)\n"
                   "--warten SEK      so lange auf einen startenden Server warten (Vorgabe 60)\n"
                   "--alle-anlagen    jede Anlage des Servers (sonst die mit --plant gewählte)\n"
                   "--neu             gespeicherte Monate neu berechnen und ersetzen (sonst bleiben sie, wie sie sind)\n"
                   "--pruefen         nur auflisten, was den Berichten des Monats fehlt; nichts speichern\n"
                   "Ein Jahr wird nur aus zwölf gespeicherten Monaten gespeichert; ein Dezember schließt zuerst die\n"
                   "fehlenden Monate seines Jahres ab. Exit-Code: 0 fertig, 1 Fehler, 2 Aufruf oder kein Server,\n"
                   "3 ein abgeschlossener Monat wurde danach geändert (mit --neu neu abschließen; die ersetzten\n"
                   "Archivdateien bleiben als ….v1.pdf usw. liegen)"),
    abschluss);
