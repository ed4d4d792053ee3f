/*
 * Turns a source's dropped data files into stored day values. importiereDateien hashes each file,
 * skips any content already recorded in online_files or repeated within the same batch, and reads
 * the rest whole with leseDatei, moving unreadable ones aside. It merges the files' per-day
 * partial aggregates and applies them in one transaction through uebernehmen. uebernehmen combines
 * them with the aggregates kept in online_readings, forms each day's value, and passes it to
 * tagUebernehmen, which writes only where the stored value is still the one the last import left
 * in online_values. neuAbrufen rebuilds the days from a date on out of the archived files, and
 * protokolliere appends the collected lines to a log file.
 */
#include "server/onlineimport.h"
#include "calc/Neuberechnung.h"
#include "model/catalogue.h"
#include "model/cp1252.h"
#include "protocol/TCP_Defs.h"
#include "server/recompute.h"
#include "server/serverlog.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QSaveFile>
#include <cmath>

namespace server::online {

namespace {

QString zahlText(double v) { return formel::kurzeZahl(v); }

QString tagText(qint64 jd) { return wire::formatDate(QDate::fromJulianDay(jd)); }

// A day value formed from many readings carries the noise of its sums' order in its last
// bits; twelve significant digits are more than any plant measures, and keep a re-fetch that
// adds the same readings in another order from recording a change.
double gerundet(double v)
{
    // Zero and non-finite values pass through unchanged, because log10 of zero is minus infinity
    // and would make the scale below meaningless.
    if (v == 0 || !std::isfinite(v))
        return v;
    // The scale keeps twelve significant digits: for v = 1234.5, log10 is about 3.09, ceil gives
    // 4, so stellen = 8 and the value is rounded to 1e-8; for v = 0.05, ceil(-1.3) = -1 gives
    // stellen = 13.
    const double stellen = 12 - std::ceil(std::log10(std::fabs(v)));
    const double f = std::pow(10.0, stellen);
    const double r = std::round(v * f) / f;
    // For extremely small values, pow(10, stellen) overflows to infinity, v * f / f becomes NaN,
    // and the unrounded value is returned instead.
    return std::isfinite(r) ? r : v;
}

// Appends _2, _3, … to the base name until the name is free both in the folder and in `vergeben`;
// e.g. "a.tar.csv" becomes "a_2.tar.csv", since the counter goes before the complete suffix, and
// the candidate is rebuilt from the original name each round.
QString eindeutigerName(const QString& ordner, const QString& name, const QStringList& vergeben = {})
{
    QString kandidat = name;
    const QFileInfo fi(name);
    for (int n = 2; QFile::exists(QDir(ordner).filePath(kandidat)) || vergeben.contains(kandidat); ++n)
        kandidat = fi.completeSuffix().isEmpty() ? QStringLiteral("%1_%2").arg(fi.baseName()).arg(n)
                                                 : QStringLiteral("%1_%2.%3").arg(fi.baseName()).arg(n).arg(fi.completeSuffix());
    return kandidat;
}

// Moves a file that cannot be read out of the drop folder, with its reason beside it.
void beiseite(const Quelle& q, const QString& pfad, const QString& grund, Ergebnis& erg)
{
    const QString name = QFileInfo(pfad).fileName();
    if (!QFile::exists(pfad))
        return; // taken meanwhile by another import (the administrator's command)
    QDir().mkpath(q.fehlerhaftOrdner());
    const QString ziel = eindeutigerName(q.fehlerhaftOrdner(), name);
    // The reason file is written beside the target name even when the rename fails, and the log
    // line reports which of the two happened.
    const bool bewegt = QFile::rename(pfad, QDir(q.fehlerhaftOrdner()).filePath(ziel));
    QFile grundDatei(QDir(q.fehlerhaftOrdner()).filePath(ziel + QStringLiteral(".grund.txt")));
    if (grundDatei.open(QIODevice::WriteOnly | QIODevice::Truncate))
        grundDatei.write(cp1252::encode(grund + QStringLiteral("\r\n")));
    erg.fehlerhaft << QStringLiteral("%1: %2").arg(name, grund);
    erg.protokoll << (bewegt ? QStringLiteral("%1 nicht eingelesen, nach fehlerhaft/%2 verschoben: %3").arg(name, ziel, grund)
                             : QStringLiteral("%1 nicht eingelesen (%2); verschieben nach fehlerhaft/ gescheitert.")
                                   .arg(name, grund));
}

// An empty result means the file could not be opened or read completely; a SHA-256 digest is never
// empty, so callers can take empty as "unreadable".
QByteArray inhaltsHash(const QString& pfad)
{
    QFile f(pfad);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash h(QCryptographicHash::Sha256);
    if (!h.addData(&f))
        return {};
    return h.result();
}

// Looks up the content hash for this plant and source and returns the archive name under which the
// same content was recorded earlier.
std::optional<QString> bekannteDatei(Storage& db, const Quelle& q, const QByteArray& hash)
{
    Stmt s(db, "SELECT archived FROM online_files WHERE plant = ? AND source = ? AND hash = ?");
    s.bind(1, q.plant).bind(2, q.name).bind(3, hash);
    if (!s.step())
        return std::nullopt;
    return s.text(0);
}

// With no stored row, the returned Teil has count 0, min +inf and max -inf, so merging new
// readings into it leaves them unchanged.
Teil gespeicherteLesungen(Storage& db, const Quelle& q, qint64 tag, int param)
{
    Teil t;
    Stmt s(db, "SELECT n, sum, min, max, last_time, last, over FROM online_readings "
               "WHERE plant = ? AND source = ? AND day = ? AND param = ?");
    s.bind(1, q.plant).bind(2, q.name).bind(3, tag).bind(4, param);
    if (s.step()) {
        t.anzahl = s.i64(0);
        t.summe = s.real(1);
        t.min = s.real(2);
        t.max = s.real(3);
        t.letzteZeit = s.i64(4);
        t.letzter = s.real(5);
        t.ueber = s.i64(6);
    }
    return t;
}

// The row is written whole, so callers pass the merged total of stored and new readings, not just
// the new ones.
void speichereLesungen(Storage& db, const Quelle& q, qint64 tag, int param, const Teil& t)
{
    Stmt s(db, "INSERT OR REPLACE INTO online_readings(plant, source, day, param, n, sum, min, max, last_time, last, over) "
               "VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    s.bind(1, q.plant).bind(2, q.name).bind(3, tag).bind(4, param).bind(5, t.anzahl);
    s.bindReal(6, t.summe).bindReal(7, t.min).bindReal(8, t.max).bind(9, t.letzteZeit).bindReal(10, t.letzter);
    s.bind(11, t.ueber);
    s.run();
}

// The value an import stored last for that element, if any.
std::optional<double> importierterWert(Storage& db, int plant, qint64 tag, int param)
{
    Stmt s(db, "SELECT value FROM online_values WHERE plant = ? AND day = ? AND param = ?");
    s.bind(1, plant).bind(2, tag).bind(3, param);
    if (!s.step())
        return std::nullopt;
    return s.real(0);
}

void merkeImportiertenWert(Storage& db, const Quelle& q, qint64 tag, int param, double wert)
{
    Stmt s(db, "INSERT OR REPLACE INTO online_values(plant, day, param, value, source) VALUES(?, ?, ?, ?, ?)");
    s.bind(1, q.plant).bind(2, tag).bind(3, param).bindReal(4, wert).bind(5, q.name);
    s.run();
}

// One formed, rounded day value for one parameter index.
struct Tageswert {
    int param;
    double wert;
};

// Stores one day's values through the day-write path; returns the number of values stored.
int tagUebernehmen(Storage& db, const Quelle& q, const PlantInfo& p, const formel::GrenzwertTabelle& grenzen,
                   qint64 jd, const std::vector<Tageswert>& werte, const ChangeSource& who, Ergebnis& erg)
{
    const QDate d = QDate::fromJulianDay(jd);
    const QString tag = wire::formatDate(d);
    // A day outside the logbook's range refuses all of its values at once, and each counts as
    // refused.
    if (d < p.firstDay || d > p.lastDay) {
        erg.abgelehnt += static_cast<int>(werte.size());
        erg.protokoll << QStringLiteral("%1: liegt außerhalb des Tagebuchs (%2 - %3); %4 Werte übergangen.")
                             .arg(tag, wire::formatDate(p.firstDay), wire::formatDate(p.lastDay))
                             .arg(werte.size());
        return 0;
    }
    if (p.lockedUntil.isValid() && d <= p.lockedUntil) {
        erg.abgelehnt += static_cast<int>(werte.size());
        erg.protokoll << QStringLiteral("%1: der Tag ist gesperrt; %2 Werte übergangen.").arg(tag).arg(werte.size());
        return 0;
    }
    // A day with no record yet starts from an empty DayRecord with the date set.
    DayRecord rec = db.day(q.plant, d).value_or(DayRecord());
    rec.setDate(d);
    int gespeichert = 0;
    for (const Tageswert& w : werte) {
        const formel::ParameterGrenzen& g = grenzen[w.param];
        const QString wer = QStringLiteral("%1 Wert %2 (%3)").arg(tag).arg(w.param).arg(g.name.trimmed());
        const double alt = rec.param(w.param);
        // An unchanged value needs neither a write nor a new entry in online_values.
        if (alt == w.wert)
            continue;
        const std::optional<double> importiert = importierterWert(db, q.plant, jd, w.param);
        // The operator rule, traced: alt missing while an import was recorded means the operator
        // deleted it, so it stays missing; alt = 6 with last import 5, or with no import ever
        // (nullopt != 6), means a typed value, so it stays; only alt missing with no import, or
        // alt equal to the last import, lets the new value through.
        if (isMissing(alt) ? importiert.has_value() : importiert != alt) {
            ++erg.behalten;
            erg.protokoll << (isMissing(alt) ? QStringLiteral("%1: vom Bediener gelöscht, Online-Wert %2 nicht eingetragen.")
                                                   .arg(wer, zahlText(w.wert))
                                             : QStringLiteral("%1: eingegebener Wert %2 bleibt, Online-Wert %3.")
                                                   .arg(wer, zahlText(alt), zahlText(w.wert)));
            continue;
        }
        // Hard limits apply only when the catalogue holds limits for this parameter; a refused
        // value skips just this parameter, and the rest of the day is still stored.
        if (g.vorhanden && (w.wert < g.lowerLimit || w.wert > g.upperLimit)) {
            ++erg.abgelehnt;
            erg.protokoll << QStringLiteral("%1 = %2 liegt nicht innerhalb der Grenzen von %3 bis %4 - abgelehnt.")
                                 .arg(wer, zahlText(w.wert), zahlText(g.lowerLimit), zahlText(g.upperLimit));
            continue;
        }
        // A value outside the warning limits is still stored; only a log line is added.
        if (g.vorhanden && (w.wert < g.lowerWarn || w.wert > g.upperWarn))
            erg.protokoll << QStringLiteral("%1 = %2 liegt außerhalb der Warngrenzen von %3 bis %4 - gespeichert.")
                                 .arg(wer, zahlText(w.wert), zahlText(g.lowerWarn), zahlText(g.upperWarn));
        rec.setParam(w.param, w.wert);
        // Recording the value lets the next import recognise it as imported rather than typed.
        merkeImportiertenWert(db, q, jd, w.param, w.wert);
        ++gespeichert;
    }
    // The day record is written only when at least one value changed, carrying `who` for the
    // history.
    if (gespeichert > 0)
        db.putDayRecorded(q.plant, d, rec, who);
    return gespeichert;
}

QString quellText(const QStringList& dateien) { return QStringLiteral("Online: %1").arg(dateien.join(QStringLiteral(", "))); }

// Applies what was read, in the caller's transaction. neuAb valid: the stored readings of the
// days from neuAb on are replaced by `e`, otherwise `e` is merged into them.
void uebernehmen(Storage& db, const Quelle& q, const std::vector<Zuordnung>& z, const Einlesung& e,
                 const ChangeSource& who, const QDate& neuAb, Ergebnis& erg)
{
    const auto plant = db.plant(q.plant);
    if (!plant)
        throw Fehler{QStringLiteral("Die Anlage %1 existiert nicht.").arg(q.plant)};
    // Loading the formulas up front turns a RecomputeError into a Fehler, which callers already
    // handle, before any reading is touched.
    PlantFormulas pf;
    try {
        pf = plantFormulas(db, q.plant);
    } catch (const RecomputeError& r) {
        throw Fehler{r.text()};
    }
    // On a re-fetch, the stored readings from neuAb on are removed so the re-read files rebuild
    // them instead of being counted a second time on top of themselves.
    if (neuAb.isValid()) {
        Stmt s(db, "DELETE FROM online_readings WHERE plant = ? AND source = ? AND day >= ?");
        s.bind(1, q.plant).bind(2, q.name).bind(3, neuAb.toJulianDay());
        s.run();
    }
    std::map<qint64, std::vector<Tageswert>> jeTag;
    for (const auto& [key, teil] : e.tage) {
        const auto& [jd, k] = key;
        const Zuordnung& zu = z[static_cast<size_t>(k)];
        // The new readings are merged into what earlier files of the same day gave, the total is
        // stored back, and the day value is formed from the total.
        Teil alles = gespeicherteLesungen(db, q, jd, zu.parameter);
        alles.merge(teil);
        speichereLesungen(db, q, jd, zu.parameter, alles);
        if (const auto w = alles.wert(zu))
            jeTag[jd].push_back({zu.parameter, gerundet(*w)});
    }
    QDate erster;
    QStringList alleDateien;
    // jeTag is ordered by Julian day, so `erster` ends up as the earliest day that actually stored
    // a value, and recomputation starts there.
    for (const auto& [jd, werte] : jeTag) {
        ChangeSource von = who;
        // Checked with count so a day without a file list gets an empty list instead of at()
        // throwing.
        const QStringList dateien = e.dateienJeTag.count(jd) ? e.dateienJeTag.at(jd) : QStringList();
        von.command = quellText(dateien);
        const int n = tagUebernehmen(db, q, *plant, pf.grenzen, jd, werte, von, erg);
        if (n == 0)
            continue;
        erg.werte += n;
        ++erg.tage;
        if (!erster.isValid())
            erster = QDate::fromJulianDay(jd);
        for (const QString& d : dateien)
            if (!alleDateien.contains(d))
                alleDateien << d;
    }
    // When no day stored anything, neither a recompute nor a notice is issued.
    if (!erster.isValid())
        return;
    ChangeSource von = who;
    von.command = quellText(alleDateien);
    const RecomputeReport r = recomputeFor(db, q.plant, erster, von);
    for (const QString& m : r.messages)
        erg.protokoll << QStringLiteral("Formel: %1").arg(m);
    // The notice carries at most the first 200 characters of the file list.
    db.addNotice(QStringLiteral("AKTU"), von.command.left(200), q.plant);
}

// When `f` is empty, `out` stays empty; otherwise the lambda refers to `f` and copies `name`, so
// `out` must not be called after the caller's Fortschritt is gone.
void fortschrittFuer(const Fortschritt& f, const QString& name, std::function<void(qint64, qint64)>& out)
{
    if (f)
        out = [&f, name](qint64 a, qint64 b) { f(name, a, b); };
}

} // namespace

// Indices outside 1..kParameters are skipped; for a duplicate name, emplace keeps the first index
// found.
Katalog katalog(Storage& db, int plant)
{
    const auto xnam = db.file(plant, QStringLiteral("XNAM32.VMR"));
    const auto defs = xnam ? xnam::decodeFile(*xnam) : std::nullopt;
    if (!defs)
        throw Fehler{QStringLiteral("Die Anlage %1 hat keinen lesbaren Parameterkatalog (XNAM32.VMR).").arg(plant)};
    Katalog k;
    for (const ParameterDef& d : *defs) {
        if (d.index < 1 || d.index > DayRecord::kParameters)
            continue;
        k.vorhanden.push_back(d.index);
        k.namen.emplace(d.name.trimmed().toUpper(), d.index);
        if (d.isComputed())
            k.berechnet.push_back(d.index);
    }
    return k;
}

// Fails with Fehler when the mapping cannot be opened, when the catalogue is unreadable, or when a
// mapping line does not fit the catalogue.
std::vector<Zuordnung> ladeZuordnung(Storage& db, const Quelle& q)
{
    QFile f(q.zuordnung);
    if (!f.open(QIODevice::ReadOnly))
        throw Fehler{QStringLiteral("Die Zuordnung %1 kann nicht gelesen werden.").arg(q.zuordnung)};
    return leseZuordnung(f.readAll(), katalog(db, q.plant));
}

// Files are returned in name order.
QStringList wartendeDateien(const Quelle& q)
{
    QStringList out;
    const QDir dir(q.ordner);
    // No links: whoever may write into the folder could otherwise have the server read (and quote
    // in a refusal's reason) a file only the server may read.
    for (const QFileInfo& fi : dir.entryInfoList(QDir::Files | QDir::NoDotAndDotDot | QDir::NoSymLinks, QDir::Name)) {
        const QString n = fi.fileName();
        if (n.startsWith(QLatin1Char('.')) || n.endsWith(QLatin1String(".tmp"), Qt::CaseInsensitive) ||
            n.endsWith(QLatin1String(".part"), Qt::CaseInsensitive) || n.endsWith(QLatin1Char('~')))
            continue;
        out << fi.absoluteFilePath();
    }
    return out;
}

Ergebnis importiereDateien(Storage& db, const Quelle& q, const QStringList& pfade, const ChangeSource& who,
                           const Fortschritt& fortschritt)
{
    Ergebnis erg;
    // An empty list returns an all-zero result without loading the mapping.
    if (pfade.isEmpty())
        return erg;
    const std::vector<Zuordnung> z = ladeZuordnung(db, q);

    // `erster` and `letzter` are the Julian days of the earliest and latest plant day the file
    // gave, and stay 0 when it gave none.
    struct Gelesen {
        QString pfad, archiv;
        QByteArray hash;
        qint64 erster = 0, letzter = 0;
    };
    std::vector<Gelesen> gelesen;
    std::vector<std::pair<QString, QString>> schonDa; // path → archive name: moved, nothing stored
    Einlesung alles;
    // Archive names reserved in this batch: nothing is moved until after the commit, so checking
    // the folder alone could give two files the same name.
    QStringList vergeben;
    for (const QString& pfad : pfade) {
        const QString name = QFileInfo(pfad).fileName();
        const QByteArray hash = inhaltsHash(pfad);
        if (hash.isEmpty()) {
            beiseite(q, pfad, QStringLiteral("Die Datei kann nicht gelesen werden."), erg);
            continue;
        }
        const auto bekannt = bekannteDatei(db, q, hash);
        // Identical content twice in one batch: only the first copy is read, and later copies are
        // archived like already known files.
        const bool doppelt = std::any_of(gelesen.begin(), gelesen.end(), [&](const Gelesen& g) { return g.hash == hash; });
        if (bekannt || doppelt) {
            erg.protokoll << QStringLiteral("%1: derselbe Inhalt wurde schon eingelesen%2; nichts geändert.")
                                 .arg(name, bekannt ? QStringLiteral(" (%1)").arg(*bekannt) : QString());
            const QString archiv = eindeutigerName(q.eingelesenOrdner(), name, vergeben);
            vergeben << archiv;
            schonDa.emplace_back(pfad, archiv);
            continue;
        }
        // Each file is read into its own Einlesung and merged only after it was read without a
        // Fehler, so a file that fails halfway adds nothing.
        Einlesung eine;
        std::function<void(qint64, qint64)> f;
        fortschrittFuer(fortschritt, name, f);
        try {
            leseDatei(pfad, q, z, QDate(), eine, f);
        } catch (const Fehler& fehler) {
            beiseite(q, pfad, fehler.text, erg);
            continue;
        }
        Gelesen g{pfad, eindeutigerName(q.eingelesenOrdner(), name, vergeben), hash};
        vergeben << g.archiv;
        // `tage` is ordered by (Julian day, mapping line), so its first and last keys give the
        // file's earliest and latest day.
        if (!eine.tage.empty()) {
            g.erster = eine.tage.begin()->first.first;
            g.letzter = eine.tage.rbegin()->first.first;
        }
        for (const auto& [key, teil] : eine.tage)
            alles.tage[key].merge(teil);
        for (const auto& [jd, dateien] : eine.dateienJeTag)
            alles.dateienJeTag[jd] << dateien;
        alles.zeilen += eine.zeilen;
        alles.hinweise << eine.hinweise;
        gelesen.push_back(std::move(g));
        ++erg.dateien;
    }
    erg.zeilen = alles.zeilen;
    erg.protokoll << alles.hinweise;
    // Values and the files' records are committed together, so a recorded hash always matches
    // values that were applied.
    if (!gelesen.empty())
        db.transaction([&] {
            uebernehmen(db, q, z, alles, who, QDate(), erg);
            Stmt s(db, "INSERT INTO online_files(plant, source, hash, name, archived, first_day, last_day, imported) "
                       "VALUES(?, ?, ?, ?, ?, ?, ?, ?)");
            for (const Gelesen& g : gelesen) {
                s.bind(1, q.plant).bind(2, q.name).bind(3, g.hash).bind(4, QFileInfo(g.pfad).fileName()).bind(5, g.archiv);
                s.bind(6, g.erster).bind(7, g.letzter).bind(8, QDateTime::currentSecsSinceEpoch());
                s.run();
                // The prepared statement is reset so it can be bound again for the next file.
                s.reset();
            }
        });
    // Only after the commit: a file still in the folder after a crash is recognised by its content.
    QDir().mkpath(q.eingelesenOrdner());
    for (const Gelesen& g : gelesen)
        schonDa.emplace_back(g.pfad, g.archiv);
    // A file already gone from the drop folder is skipped; a failed move is only logged, and its
    // content stays recorded.
    for (const auto& [pfad, archiv] : schonDa)
        if (QFile::exists(pfad) && !QFile::rename(pfad, QDir(q.eingelesenOrdner()).filePath(archiv)))
            erg.protokoll << QStringLiteral("%1 kann nicht nach eingelesen/ verschoben werden.").arg(QFileInfo(pfad).fileName());
    return erg;
}

Ergebnis neuAbrufen(Storage& db, const Quelle& q, const QDate& ab, const ChangeSource& who, const Fortschritt& fortschritt)
{
    const std::vector<Zuordnung> z = ladeZuordnung(db, q);
    Ergebnis erg;
    QStringList archiv;
    {
        // Picks archived files whose last plant day reaches `ab`, oldest import first; a file that
        // gave no readings has last_day 0, so it is never picked.
        Stmt s(db, "SELECT archived FROM online_files WHERE plant = ? AND source = ? AND last_day >= ? ORDER BY imported, name");
        s.bind(1, q.plant).bind(2, q.name).bind(3, ab.toJulianDay());
        while (s.step())
            archiv << s.text(0);
    }
    Einlesung e;
    for (const QString& name : archiv) {
        const QString pfad = QDir(q.eingelesenOrdner()).filePath(name);
        std::function<void(qint64, qint64)> f;
        fortschrittFuer(fortschritt, name, f);
        try {
            // All files are read into one Einlesung, keeping only days from `ab` on.
            leseDatei(pfad, q, z, ab, e, f);
            ++erg.dateien;
        } catch (const Fehler& fehler) {
            // An archived file that fails is logged and skipped; it is neither moved nor removed
            // from online_files.
            erg.protokoll << QStringLiteral("eingelesen/%1 übergangen: %2").arg(name, fehler.text);
        }
    }
    erg.zeilen = e.zeilen;
    erg.protokoll << e.hinweise;
    // Passing `ab` as neuAb makes uebernehmen replace the stored readings from that day on instead
    // of adding to them.
    db.transaction([&] { uebernehmen(db, q, z, e, who, ab, erg); });
    return erg;
}

QString protokolliere(const QString& dataDir, const Quelle& q, const QString& anlass, const Ergebnis& e)
{
    const QString kopf = QStringLiteral("Online Anlage%1 %2, %3").arg(q.plant).arg(q.name, anlass);
    const QString summe = QStringLiteral("%1: %2 Dateien, %3 Zeilen, %4 Werte an %5 Tagen gespeichert, %6 abgelehnt, "
                                         "%7 eingegebene Werte behalten, %8 Dateien fehlerhaft.")
                              .arg(kopf)
                              .arg(e.dateien)
                              .arg(e.zeilen)
                              .arg(e.werte)
                              .arg(e.tage)
                              .arg(e.abgelehnt)
                              .arg(e.behalten)
                              .arg(e.fehlerhaft.size());
    QFile f(QDir(dataDir).filePath(QStringLiteral("online-import.log")));
    // Each line gets the same timestamp and the source header, escaped, with the summary last; if
    // the file cannot be opened, the summary still reaches the server log and is returned.
    if (f.open(QIODevice::WriteOnly | QIODevice::Append)) {
        const QString zeit = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss "));
        QByteArray out;
        for (const QString& l : e.protokoll)
            out += (zeit + log::escaped(QStringLiteral("%1: %2").arg(kopf, l)) + QLatin1Char('\n')).toUtf8();
        out += (zeit + log::escaped(summe) + QLatin1Char('\n')).toUtf8();
        f.write(out);
    }
    log::line(summe);
    return summe;
}

} // namespace server::online
