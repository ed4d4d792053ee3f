/*
 * Runs the server's command-line administration. runAdmin looks up the command in kCommands by its
 * first one or two arguments, opens the database in the data directory, and hands the remaining
 * arguments, the database, the settings and the streams to the row's function as an AdminCall.
 * Each command parses its own options with takeOption, plantOption and dateArg, which throw
 * Failure with a German message on bad input; runAdmin turns Failure, RecomputeError or any
 * std::exception into one error line and the row's exit code. Changes go through db.transaction,
 * most with a notice for workstations, and many are written to the server log. The same table
 * produces the usage text.
 */
#include "server/admin.h"
#include "protocol/rechte.h"
#include "model/catalogue.h"
#include "model/cp1252.h"
#include "server/csvimport.h"
#include "server/demo.h"
#include "server/handler.h"
#include "model/inifile.h"
#include "server/onlineimport.h"
#include "server/passwords.h"
#include "server/recompute.h"
#include "server/serverlog.h"
#include "server/settings.h"
#include "server/storage.h"
#include "protocol/TCP_Defs.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QSaveFile>
#include <QDateTime>
#include <cmath>
#include <map>
#include <memory>
#include <set>
#include <termios.h>
#include <unistd.h>

namespace server {

namespace {

// The installation's server settings file; filePut matches this name without regard to case.
const QString kServerIni = QStringLiteral("SERVER.INI");

// Thrown by the helpers and commands below; runAdmin prints its text and returns the command's
// failure code.
struct Failure {
    QString text;
};

// Value of "--name VALUE" in args, removed from args; empty when absent.
QString takeOption(QStringList& args, const QString& name)
{
    // Only the first occurrence is taken; a repeated option stays in args, where a command that
    // checks its leftover arguments rejects it.
    const qsizetype i = args.indexOf(name);
    if (i < 0)
        return {};
    // The option name as the last argument, with no value after it, is an error rather than an
    // absent option.
    if (i + 1 >= args.size())
        throw Failure{QStringLiteral("Wert für %1 fehlt.").arg(name)};
    const QString v = args.at(i + 1);
    // Removes the name and its value, so later checks on args see neither.
    args.remove(i, 2);
    return v;
}

int plantOption(QStringList& args, Storage& db)
{
    bool ok = false;
    // A missing --plant gives empty text, which toInt rejects, so the option is always required
    // here.
    const int n = takeOption(args, QStringLiteral("--plant")).toInt(&ok);
    if (!ok || !db.plant(n))
        throw Failure{QStringLiteral("Die Anlage existiert nicht (--plant N, siehe \"plant list\").")};
    return n;
}

QDate dateArg(const QString& text)
{
    // Day and month may have one or two digits, the year four; empty text is invalid, so a
    // required date option that is missing fails here.
    const QDate d = QDate::fromString(text.trimmed(), QStringLiteral("d.M.yyyy"));
    if (!d.isValid())
        throw Failure{QStringLiteral("Ungültiges Datum \"%1\" (TT.MM.JJJJ).").arg(text)};
    return d;
}

QByteArray readFileOrFail(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw Failure{QStringLiteral("Datei %1 kann nicht gelesen werden.").arg(path)};
    return f.readAll();
}

// A workstation takes at most one frame's payload per reply: a larger file could never be read,
// a larger notice would cost every connected workstation its connection.
void failUnlessItFitsOneReply(qsizetype bytes, const QString& what)
{
    // The comparison is strict, so a payload of exactly kMaxReplyPayload bytes is accepted.
    if (bytes > wire::kMaxReplyPayload)
        throw Failure{QStringLiteral("%1 ist zu groß (%2 Bytes, höchstens %3).").arg(what).arg(bytes).arg(wire::kMaxReplyPayload)};
}

void writeFileOrFail(const QString& path, const QByteArray& content)
{
    QFile f(path);
    // Truncates an existing file and writes in place; a short write or a failed flush counts as
    // failure.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(content) != content.size() || !f.flush())
        throw Failure{QStringLiteral("Datei %1 kann nicht geschrieben werden.").arg(path)};
}

QString readPassword(AdminIo& io, const QString& prompt)
{
    termios saved{};
    // tcgetattr fails when stdin is not a terminal; then no prompt is printed and the line is read
    // as it comes, which lets a password be piped in.
    const bool tty = io.interactive && tcgetattr(STDIN_FILENO, &saved) == 0;
    if (tty) {
        io.err << prompt << Qt::flush;
        termios quiet = saved;
        // Echo is off only while the line is read, and the saved settings are put back afterwards.
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
    }
    const QString pw = io.in.readLine();
    if (tty) {
        tcsetattr(STDIN_FILENO, TCSANOW, &saved);
        io.err << "\n" << Qt::flush;
    }
    return pw;
}

QByteArray newPasswordHash(AdminIo& io)
{
    const QString pw = readPassword(io, QStringLiteral("Kennwort: "));
    // The rule a workstation's password change follows, so no account gets a password there
    // that no workstation could set.
    if (auto refused = passwords::newPasswordRefused(cp1252::encode(pw.toUpper())))
        throw Failure{*refused};
    // The stored hash is of the normalized text; an empty hash means hashing failed.
    const QByteArray h = passwords::hash(passwords::normalize(pw));
    if (h.isEmpty())
        throw Failure{QStringLiteral("Kennwort konnte nicht verschlüsselt werden.")};
    return h;
}

QString userName(const QString& typed)
{
    // The workstation sends the name upper-cased in a 40-character field.
    const QString n = typed.trimmed().toUpper();
    // Rejects an empty name, one longer than 40 characters, or one with characters that do not
    // survive a round trip through cp1252.
    if (n.isEmpty() || n.size() > 40 || cp1252::decode(cp1252::encode(n)) != n)
        throw Failure{QStringLiteral("Ungültiger Benutzername.")};
    return n;
}

QString formatValue(double v)
{
    // A missing value becomes an empty field between the semicolons.
    if (isMissing(v))
        return {};
    // The shortest text that reads back as the same double: an export is also a backup and a
    // way to move a logbook, so a computed value must come back to the last bit. Plain decimals,
    // no exponent, because the file is also read in spreadsheets.
    QString s = QString::number(v, 'f', QLocale::FloatingPointShortest);
    // Decimal comma for the German spreadsheet convention, e.g. 0.1 is written as "0,1".
    return s.replace(QLatin1Char('.'), QLatin1Char(','));
}

// ---- export ------------------------------------------------------------------------------

int exportCsv(Storage& db, int plantNo, const QDate& from, const QDate& to, const QString& path, AdminIo& io)
{
    // A reversed range is refused before any file is touched.
    if (from > to)
        throw Failure{QStringLiteral("Das Anfangsdatum liegt nach dem Enddatum.")};
    // Header line "Datum;1;2;…" with one column per parameter index up to DayRecord::kParameters;
    // each day's values follow in the same order.
    QString out = QStringLiteral("Datum");
    for (int n = 1; n <= DayRecord::kParameters; ++n)
        out += QLatin1Char(';') + QString::number(n);
    out += QStringLiteral("\r\n");
    int count = 0;
    for (const DayRecord& r : db.days(plantNo, from, to)) {
        out += wire::formatDate(r.date().value_or(QDate()));
        for (int n = 1; n <= DayRecord::kParameters; ++n)
            out += QLatin1Char(';') + formatValue(r.param(n));
        out += QStringLiteral("\r\n");
        ++count;
    }
    // The whole text is built in memory and encoded to cp1252 once, so the file is written only
    // after every day is formatted.
    writeFileOrFail(path, cp1252::encode(out));
    io.out << count << " Tage ausgegeben.\n";
    return 0;
}

// ---- change history ------------------------------------------------------------------------

int historyReport(Storage& db, QStringList& args, AdminIo& io)
{
    const int plantNo = plantOption(args, db);
    HistoryQuery q;
    q.plant = plantNo;
    // All options are taken out first; anything left over in args is then a usage error.
    const QString from = takeOption(args, QStringLiteral("--from"));
    const QString to = takeOption(args, QStringLiteral("--to"));
    const QString param = takeOption(args, QStringLiteral("--param"));
    q.user = takeOption(args, QStringLiteral("--user")).trimmed();
    const QString csv = takeOption(args, QStringLiteral("--csv"));
    if (!args.isEmpty())
        throw Failure{QStringLiteral("history --plant N [--from DATUM] [--to DATUM] [--user NAME] [--param N] [--csv DATEI]")};
    if (!from.isEmpty())
        q.from = dateArg(from);
    if (!to.isEmpty())
        q.to = dateArg(to);
    // The order of the dates is checked only when both were given; either alone leaves the other
    // side open.
    if (q.from.isValid() && q.to.isValid() && q.from > q.to)
        throw Failure{QStringLiteral("Das Anfangsdatum liegt nach dem Enddatum.")};
    if (!param.isEmpty()) {
        bool ok = false;
        q.index = param.toInt(&ok);
        // The index must lie in 1 … DayRecord::kValues.
        if (!ok || q.index < 1 || q.index > DayRecord::kValues)
            throw Failure{QStringLiteral("Parameterindex außerhalb 1 … 253.")};
    }
    // Names as the plant's catalogue gives them; the history keeps only the index, so a name
    // shown is today's name of that index.
    std::map<int, QString> names;
    // If the catalogue file is absent or does not decode, the map stays empty and the Parameter
    // column is blank.
    if (const auto xnam = db.file(plantNo, QStringLiteral("XNAM32.VMR")))
        if (const auto defs = xnam::decodeFile(*xnam))
            for (const ParameterDef& d : *defs)
                if (d.index > 0)
                    names[d.index] = d.name.trimmed();

    QString out = QStringLiteral("Zeitpunkt;Tag;Index;Parameter;Alter Wert;Neuer Wert;Benutzer;Adresse;Vorgang\r\n");
    // Replaces semicolons and control characters with spaces, so a free text cannot split a field
    // or a line of the CSV.
    auto field = [](QString s) {
        for (QChar& c : s)
            if (c == QLatin1Char(';') || c.unicode() < 32)
                c = QLatin1Char(' ');
        return s;
    };
    const std::vector<HistoryEntry> entries = db.history(q);
    for (const HistoryEntry& e : entries) {
        // The history time is seconds since the epoch, shown in local time.
        const QDateTime when = QDateTime::fromSecsSinceEpoch(e.time).toLocalTime();
        out += QStringLiteral("%1;%2;%3;%4;%5;%6;%7;%8;%9\r\n")
                   .arg(when.toString(QStringLiteral("dd.MM.yyyy HH:mm:ss")), wire::formatDate(e.day))
                   .arg(e.index)
                   .arg(field(names.count(e.index) ? names[e.index] : QString()), formatValue(e.oldValue),
                        formatValue(e.newValue), field(e.user), field(e.address), field(e.command));
    }
    // Without --csv the report goes to stdout as text; with it, the cp1252 bytes go through
    // QSaveFile, which replaces the target only on a successful commit.
    if (csv.isEmpty()) {
        io.out << out;
    } else {
        QSaveFile f(csv);
        const QByteArray bytes = cp1252::encode(out);
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit())
            throw Failure{QStringLiteral("Datei %1 kann nicht geschrieben werden.").arg(csv)};
        io.out << entries.size() << " Änderungen nach " << csv << " geschrieben.\n";
    }
    return 0;
}

// ---- the commands ---------------------------------------------------------------------------

// What a command works on: the database, the settings, its arguments after the command (and
// subcommand) names, and the three streams.
struct AdminCall {
    Storage& db;
    const ServerSettings& settings;
    AdminIo& io;
    QStringList args;
};

} // namespace

QString demoClosingMarker(const QString& dataDir)
{
    // The marker sits in the data directory under a fixed name.
    return QDir(dataDir).filePath(QStringLiteral("demo-abschluss.offen"));
}

void demoClosingPending(const QString& dataDir)
{
    QFile marke(demoClosingMarker(dataDir));
    // Creates or empties the marker and writes one line; if the file cannot be opened, nothing
    // happens and nothing is reported.
    if (marke.open(QIODevice::WriteOnly))
        marke.write("Der Monatsabschluss der Demo ist noch nicht gelaufen.\n");
}

namespace {

int initCommand(AdminCall& c)
{
    // removeAll returns the number removed, so any count of "--demo" switches the demo on; other
    // arguments are ignored.
    const bool demo = c.args.removeAll(QStringLiteral("--demo")) > 0;
    // Read before initInstallation, so the message and the marker tell whether this call created
    // the installation.
    const bool wasEmpty = c.db.isEmpty();
    initInstallation(c.db, c.settings, demo);
    // The marker is written only for a new installation made with demo plants.
    if (demo && wasEmpty)
        demoClosingPending(c.settings.dataDir);
    c.io.out << (wasEmpty ? "Installation angelegt" : "Installation war schon vorhanden")
             << (demo && wasEmpty ? " (mit Demo-Anlagen).\n" : ".\n");
    return 0;
}

// ---- users

QString userArgument(const AdminCall& c)
{
    // Only the first argument is the name; it is normalized and checked by userName.
    if (c.args.isEmpty())
        throw Failure{QStringLiteral("Benutzername fehlt.")};
    return userName(c.args.first());
}

int userList(AdminCall& c)
{
    // One line per user: name, tab, level.
    for (const UserInfo& u : c.db.users())
        c.io.out << u.name << "\t" << u.level << "\n";
    return 0;
}

int userAdd(AdminCall& c)
{
    const QString name = userArgument(c);
    bool ok = false;
    // A missing level leaves ok false, so it fails like a level that is not a number.
    const int level = c.args.size() > 1 ? c.args.at(1).toInt(&ok) : 0;
    if (!ok || level < 1 || level > 4)
        throw Failure{QStringLiteral("Die Stufe muß 1 … 4 sein.")};
    // The name is checked before the password is asked for, so an existing user is refused without
    // a prompt.
    if (c.db.user(name))
        throw Failure{QStringLiteral("Benutzer %1 gibt es schon.").arg(name)};
    // The password is read inside the transaction, after all argument checks; a refused password
    // throws from there.
    c.db.transaction([&] {
        c.db.putUser(name, level, newPasswordHash(c.io));
        c.db.addNotice(QStringLiteral("USER"), QStringLiteral("Benutzer %1 angelegt.").arg(name));
    });
    log::line(QStringLiteral("user add: %1, Stufe %2 (%3)").arg(name).arg(level).arg(adminSource(QStringLiteral("user")).address));
    c.io.out << "Benutzer " << name << " angelegt.\n";
    return 0;
}

int userPasswd(AdminCall& c)
{
    const QString name = userArgument(c);
    if (!c.db.user(name))
        throw Failure{QStringLiteral("Benutzer %1 gibt es nicht.").arg(name)};
    c.db.transaction([&] {
        c.db.setUserHash(name, newPasswordHash(c.io));
        c.db.addNotice(QStringLiteral("USER"), QStringLiteral("Kennwort von %1 geändert.").arg(name));
    });
    log::line(QStringLiteral("user passwd: %1 (%2)").arg(name, adminSource(QStringLiteral("user")).address));
    // When forgetDefaultPassword returns false, the operator is told to remove the first password
    // from the settings file by hand.
    if (!c.settings.forgetDefaultPassword(name))
        c.io.err << "Hinweis: das erste Kennwort steht noch in " << ServerSettings::iniFile(c.settings.dataDir)
                 << "; bitte dort löschen.\n";
    c.io.out << "Kennwort von " << name << " geändert.\n";
    return 0;
}

int userDel(AdminCall& c)
{
    const QString name = userArgument(c);
    bool found = false;
    // found is set inside the transaction and tested after it, so an unknown name is reported once
    // the transaction has ended.
    c.db.transaction([&] {
        found = c.db.deleteUser(name);
        if (found)
            c.db.addNotice(QStringLiteral("USER"), QStringLiteral("Benutzer %1 gelöscht.").arg(name));
    });
    if (!found)
        throw Failure{QStringLiteral("Benutzer %1 gibt es nicht.").arg(name)};
    log::line(QStringLiteral("user del: %1 (%2)").arg(name, adminSource(QStringLiteral("user")).address));
    // The result is not used here, unlike in userPasswd.
    c.settings.forgetDefaultPassword(name);
    c.io.out << "Benutzer " << name << " gelöscht.\n";
    return 0;
}

// ---- plants

int plantList(AdminCall& c)
{
    // Per plant: number, its @_ANL alias, name, first and last day, and the lock date when one is
    // set.
    for (const PlantInfo& p : c.db.plants())
        c.io.out << p.id << "\t@_ANL" << p.id << "\t" << p.name << "\t" << wire::formatDate(p.firstDay) << " - "
                 << wire::formatDate(p.lastDay)
                 << (p.lockedUntil.isValid() ? "\tgesperrt bis " + wire::formatDate(p.lockedUntil) : QString())
                 << "\n";
    return 0;
}

int plantDel(AdminCall& c)
{
    // "--ja" is removed first wherever it stands; exactly one argument must remain, the plant
    // number.
    const bool confirmed = c.args.removeAll(QStringLiteral("--ja")) > 0;
    bool ok = false;
    const int n = c.args.size() == 1 ? c.args.first().toInt(&ok) : 0;
    if (!ok)
        throw Failure{QStringLiteral("plant del N --ja")};
    const auto p = c.db.plant(n);
    if (!p)
        throw Failure{QStringLiteral("Die Anlage %1 existiert nicht.").arg(n)};
    // Without "--ja" the command fails with exit code 1 after naming what would be deleted, so
    // nothing is removed.
    if (!confirmed)
        throw Failure{QStringLiteral("Die Anlage %1 \"%2\" mit ihrem Tagebuch (%3 - %4), Berichten und Dateien "
                                     "würde gelöscht. Zur Bestätigung \"plant del %1 --ja\" eingeben.")
                          .arg(n)
                          .arg(p->name, wire::formatDate(p->firstDay), wire::formatDate(p->lastDay))};
    // Built once, so the removal and the log line name the same source.
    const ChangeSource who = adminSource(QStringLiteral("plant del"));
    c.db.transaction([&] {
        c.db.removePlant(n, who);
        c.db.addNotice(QStringLiteral("DATE"), QStringLiteral("Anlage %1 gelöscht.").arg(p->name));
    });
    log::line(QStringLiteral("plant del: Anlage %1 \"%2\" gelöscht (%3)").arg(n).arg(p->name, who.address));
    c.io.out << "Anlage " << n << " \"" << p->name << "\" gelöscht.\n";
    return 0;
}

// A catalogue the workstation can load: whole definitions, no index twice.
void checkCatalogue(const QByteArray& catData, const QString& path)
{
    const auto defs = xnam::decodeFile(catData);
    // No definitions decoded means the data is not a parameter file.
    if (!defs)
        throw Failure{QStringLiteral("%1 ist keine Parameterdatei (Größe kein Vielfaches von 178).").arg(path)};
    std::set<int> seen;
    for (const ParameterDef& d : *defs)
        if (d.index != 0 && !seen.insert(d.index).second)
            throw Failure{QStringLiteral("%1: Index %2 ist doppelt vorhanden.").arg(path).arg(d.index)};
}

int plantAdd(AdminCall& c)
{
    // The options are taken out first, so the one remaining argument is the name wherever it
    // stands.
    const QString cat = takeOption(c.args, QStringLiteral("--catalogue"));
    const QString grp = takeOption(c.args, QStringLiteral("--groups"));
    const QString lim = takeOption(c.args, QStringLiteral("--limits"));
    const QString from = takeOption(c.args, QStringLiteral("--from"));
    if (c.args.size() != 1 || cat.isEmpty() || grp.isEmpty() || lim.isEmpty())
        throw Failure{QStringLiteral("plant add NAME --catalogue DATEI --groups DATEI --limits DATEI")};
    const QString name = c.args.first().trimmed();
    if (name.isEmpty())
        throw Failure{QStringLiteral("Der Anlagenname fehlt.")};
    // All three files are read, size-checked and the catalogue validated before anything is
    // stored.
    const QByteArray catData = readFileOrFail(cat), grpData = readFileOrFail(grp), limData = readFileOrFail(lim);
    failUnlessItFitsOneReply(catData.size(), cat);
    failUnlessItFitsOneReply(grpData.size(), grp);
    failUnlessItFitsOneReply(limData.size(), lim);
    checkCatalogue(catData, cat);
    const QDate t = today();
    // Without --from the plant starts today; a first day after today is refused.
    const QDate first = from.isEmpty() ? t : dateArg(from);
    if (first > t)
        throw Failure{QStringLiteral("Der erste Tag liegt in der Zukunft.")};
    int id = 0;
    // The plant and its three files are written in one transaction; addPlant supplies the new
    // plant's number.
    c.db.transaction([&] {
        id = c.db.addPlant(name, first, t);
        c.db.putFile(id, QStringLiteral("XNAM32.VMR"), catData);
        c.db.putFile(id, QStringLiteral("XGRUP.VMR"), grpData);
        c.db.putFile(id, QStringLiteral("LIMITS.INI"), limData);
    });
    log::line(QStringLiteral("plant add: Anlage %1 \"%2\" ab %3 (%4)")
                  .arg(id)
                  .arg(name, wire::formatDate(first), adminSource(QStringLiteral("plant")).address));
    c.io.out << "Anlage " << id << " (@_ANL" << id << ") \"" << name << "\" angelegt.\n";
    return 0;
}

// ---- the logbook

int importCommand(AdminCall& c)
{
    const int n = plantOption(c.args, c.db);
    csvimport::Optionen o;
    // Each flag counts when it appears anywhere among the arguments; what remains must be exactly
    // the CSV path.
    o.erweitern = c.args.removeAll(QStringLiteral("--erweitern")) > 0;
    o.ohnePruefung = c.args.removeAll(QStringLiteral("--ohne-pruefung")) > 0;
    o.leereLoeschen = c.args.removeAll(QStringLiteral("--leere-loeschen")) > 0;
    if (c.args.size() != 1)
        throw Failure{QStringLiteral("import --plant N [--erweitern] [--ohne-pruefung] [--leere-loeschen] DATEI.csv")};
    const QString path = c.args.first();
    csvimport::Ergebnis e;
    // An online::Fehler from the import becomes an ordinary Failure, so runAdmin reports it.
    try {
        e = csvimport::einlesen(c.db, n, path, o);
    } catch (const online::Fehler& f) {
        throw Failure{f.text};
    }
    for (const QString& m : e.meldungen)
        c.io.out << m << "\n";
    c.io.out << e.tage << " Tage eingelesen";
    if (e.abgelehnt > 0)
        c.io.out << ", " << e.abgelehnt << " Werte außerhalb der Grenzen nicht übernommen";
    c.io.out << ".\n";
    // An import without checking leaves computed values as they were, so the operator is told to
    // run recompute.
    if (o.ohnePruefung)
        c.io.out << "Ohne Prüfung eingelesen: Grenzen nicht geprüft, berechnete Werte nicht neu berechnet "
                    "(\"recompute --plant " << n << "\" nachholen).\n";
    else if (e.neuBerechnet > 0)
        c.io.out << "Berechnete Werte an " << e.neuBerechnet << " Tagen neu berechnet.\n";
    log::line(QStringLiteral("import: %1 Tage aus %2 in Anlage %3%4, %5 Werte abgelehnt")
                  .arg(e.tage)
                  .arg(path)
                  .arg(n)
                  .arg(o.ohnePruefung ? QStringLiteral(" ohne Prüfung") : QString())
                  .arg(e.abgelehnt));
    return 0;
}

// A line of progress on a terminal, at most a few times a second.
online::Fortschritt fortschrittsZeile(AdminIo& io)
{
    // Without a terminal on stderr a default-constructed progress callback is returned and no
    // progress is shown.
    if (!::isatty(STDERR_FILENO))
        return {};
    // Shared, because the returned callback may be copied and all copies must use one timer; io is
    // captured by reference and must outlive the callback.
    auto takt = std::make_shared<QElapsedTimer>();
    takt->start();
    return [&io, takt](const QString& datei, qint64 gelesen, qint64 gesamt) {
        // Intermediate updates come at most every 250 ms; the final call, with gelesen at least
        // gesamt, always prints and ends the line.
        if (gelesen < gesamt && takt->elapsed() < 250)
            return;
        takt->restart();
        // Percent by integer division, e.g. 512 of 2048 bytes gives 25; a total of 0 shows 100.
        io.err << "\r" << datei << ": " << (gesamt > 0 ? gelesen * 100 / gesamt : 100) << " %   "
               << (gelesen >= gesamt ? "\n" : "") << Qt::flush;
    };
}

int onlineCommand(AdminCall& c)
{
    const int n = plantOption(c.args, c.db);
    // --from is required: a missing option gives empty text, which dateArg refuses.
    const QDate from = dateArg(takeOption(c.args, QStringLiteral("--from")));
    const QString name = takeOption(c.args, QStringLiteral("--quelle"));
    if (!c.args.isEmpty())
        throw Failure{QStringLiteral("online --plant N --from TT.MM.JJJJ [--quelle ONDAX|Kanal]")};
    std::vector<online::Quelle> quellen;
    // Keeps the sources of this plant, and with --quelle only the one whose name matches without
    // regard to case.
    for (const online::Quelle& q : online::ladeQuellen(c.settings.dataDir))
        if (q.plant == n && (name.isEmpty() || q.name.compare(name, Qt::CaseInsensitive) == 0))
            quellen.push_back(q);
    // The message says whether the plant has no online sources at all or only none of the given
    // name.
    if (quellen.empty())
        throw Failure{QStringLiteral("Für Anlage %1 ist %2 eingerichtet ([Online Anlage%1 ONDAX] oder [Online Anlage%1 "
                                     "Kanal] in %3).")
                          .arg(n)
                          .arg(name.isEmpty() ? QStringLiteral("keine Online-Datenerfassung")
                                              : QStringLiteral("keine Quelle \"%1\"").arg(name))
                          .arg(ServerSettings::iniFile(c.settings.dataDir))};
    const online::Fortschritt zeile = fortschrittsZeile(c.io);
    const ChangeSource who = adminSource(QStringLiteral("online"));
    for (const online::Quelle& q : quellen) {
        try {
            // What waits in the folder first, as the server would take it; then the re-fetch.
            const online::Ergebnis neu = online::importiereDateien(c.db, q, online::wartendeDateien(q), who, zeile);
            // Files already waiting are logged only when any were imported or found faulty.
            if (neu.dateien + neu.fehlerhaft.size() > 0)
                c.io.out << online::protokolliere(c.settings.dataDir, q, QStringLiteral("wartende Dateien"), neu) << "\n";
            // The re-fetch from --from runs after the waiting files, for every source, and is
            // always logged.
            const online::Ergebnis e = online::neuAbrufen(c.db, q, from, who, zeile);
            c.io.out << online::protokolliere(c.settings.dataDir, q,
                                              QStringLiteral("neu abgerufen ab %1").arg(wire::formatDate(from)), e)
                     << "\n";
            for (const QString& f : neu.fehlerhaft)
                c.io.out << "fehlerhaft: " << f << "\n";
        } catch (const online::Fehler& f) {
            // A failure in one source ends the command; the sources after it are not processed.
            throw Failure{QStringLiteral("Online Anlage%1 %2: %3").arg(q.plant).arg(q.name, f.text)};
        }
    }
    c.io.out << "Einzelheiten in " << QDir(c.settings.dataDir).filePath(QStringLiteral("online-import.log")) << "\n";
    return 0;
}

int exportCommand(AdminCall& c)
{
    const int n = plantOption(c.args, c.db);
    // Both dates are required; the order of the dates is checked in exportCsv.
    const QDate from = dateArg(takeOption(c.args, QStringLiteral("--from")));
    const QDate to = dateArg(takeOption(c.args, QStringLiteral("--to")));
    if (c.args.size() != 1)
        throw Failure{QStringLiteral("export --plant N --from DATUM --to DATUM DATEI.csv")};
    return exportCsv(c.db, n, from, to, c.args.first(), c.io);
}

int shrinkCommand(AdminCall& c)
{
    const int n = plantOption(c.args, c.db);
    const QDate from = dateArg(takeOption(c.args, QStringLiteral("--from")));
    if (!c.args.isEmpty())
        throw Failure{QStringLiteral("shrink --plant N --from TT.MM.JJJJ")};
    const ChangeSource who = adminSource(QStringLiteral("shrink"));
    int removed = 0;
    c.db.transaction([&] {
        // Notices go out only when days were actually removed; the log line below is written even
        // for none.
        removed = c.db.dropDaysBefore(n, from, who);
        if (removed > 0) {
            c.db.addNotice(QStringLiteral("DATE"), QStringLiteral("Der Zeitraum des Tagebuchs hat sich geändert."));
            c.db.addNotice(QStringLiteral("AKTU"), QStringLiteral("Tage wurden entfernt."));
        }
    });
    log::line(QStringLiteral("shrink: Anlage %1 beginnt am %2, %3 Tage entfernt (%4)")
                  .arg(n)
                  .arg(wire::formatDate(from))
                  .arg(removed)
                  .arg(who.address));
    c.io.out << removed << " Tage vor dem " << wire::formatDate(from) << " entfernt.\n";
    return 0;
}

int lockCommand(AdminCall& c)
{
    const int n = plantOption(c.args, c.db);
    const QString until = takeOption(c.args, QStringLiteral("--until"));
    // "-" clears the lock; a missing --until gives empty text, which dateArg refuses.
    const QDate d = until == QLatin1String("-") ? QDate() : dateArg(until);
    int changed = 0;
    c.db.transaction([&] {
        // The notice is added even when no day changed.
        changed = c.db.setLockedUntil(n, d);
        c.db.addNotice(QStringLiteral("AKTU"), QStringLiteral("Gesperrte Tage geändert."));
    });
    log::line(QStringLiteral("lock: Anlage %1 %2, Sperrvermerk an %3 Tagen geändert (%4)")
                  .arg(n)
                  .arg(d.isValid() ? QStringLiteral("gesperrt bis ") + wire::formatDate(d) : QStringLiteral("entsperrt"))
                  .arg(changed)
                  .arg(adminSource(QStringLiteral("lock")).address));
    c.io.out << (d.isValid() ? "Anlage gesperrt bis " + wire::formatDate(d) : QStringLiteral("Sperre aufgehoben")) << ".\n";
    return 0;
}

int recomputeCommand(AdminCall& c)
{
    const int n = plantOption(c.args, c.db);
    const QString from = takeOption(c.args, QStringLiteral("--from"));
    if (!c.args.isEmpty())
        throw Failure{QStringLiteral("recompute --plant N [--from DATUM]")};
    // Without --from an invalid date is passed, leaving the start to recompute.
    const RecomputeReport r = recompute(c.db, n, from.isEmpty() ? QDate() : dateArg(from));
    for (const QString& m : r.messages)
        c.io.err << "Hinweis: " << m << "\n";
    if (r.lockedUntil.isValid())
        c.io.out << "Die Tage bis " << wire::formatDate(r.lockedUntil) << " sind gesperrt und bleiben unverändert.\n";
    // An invalid start in the report means there was nothing to recompute.
    if (!r.from.isValid()) {
        c.io.out << "Keine Tage neu zu berechnen.\n";
        return 0;
    }
    c.io.out << r.written << " von " << r.days << " Tagen (" << wire::formatDate(r.from) << " - "
             << wire::formatDate(r.to) << ") neu berechnet und gespeichert";
    if (r.locked > 0)
        c.io.out << ", " << r.locked << " gesperrte Tage unverändert";
    c.io.out << ".\n";
    log::line(QStringLiteral("recompute: Anlage %1 ab %2, %3 Tage geändert").arg(n).arg(wire::formatDate(r.from)).arg(r.written));
    return 0;
}

// Exit status: 0 no finding, 1 findings (2, the check could not run, is its table row's).
int checkCommand(AdminCall& c)
{
    const int n = plantOption(c.args, c.db);
    const QString from = takeOption(c.args, QStringLiteral("--from"));
    const QString to = takeOption(c.args, QStringLiteral("--to"));
    if (!c.args.isEmpty())
        throw Failure{QStringLiteral("check --plant N [--from DATUM] [--to DATUM]")};
    // Damaged records first, whatever the period: they are what must be restored.
    std::vector<Damage> damage = c.db.damagedRecords(n);
    for (const Damage& d : c.db.damagedRecords(kInstallation))
        damage.push_back(d);
    for (const Damage& d : damage) {
        c.io.out << "Beschädigt: " << d.what << (d.plant == kInstallation ? " der Installation" : "")
                 << " (Prüfsumme passt nicht); ";
        // For a damaged day the history's last recorded values are offered; damage without a day
        // can only come from a backup.
        const QString last = d.day.isValid() ? c.db.lastRecordedValues(n, d.day) : QString();
        if (!last.isEmpty())
            c.io.out << "letzte Werte laut Änderungsverlauf: " << last << "\n";
        else if (d.day.isValid())
            c.io.out << "der Änderungsverlauf hält keine Werte dieses Tages, nur die letzte Sicherung.\n";
        else
            c.io.out << "aus der letzten Sicherung zurückholen.\n";
        log::line(QStringLiteral("check: %1 %2 der Anlage %3 beschädigt.")
                      .arg(d.what, d.plant == kInstallation ? QStringLiteral("(Installation)") : QString())
                      .arg(n));
    }
    CheckReport r;
    try {
        r = check(c.db, n, from.isEmpty() ? QDate() : dateArg(from), to.isEmpty() ? QDate() : dateArg(to));
    } catch (const DamagedRecord& e) {
        c.io.err << "Die Werte wurden nicht geprüft: " << QString::fromUtf8(e.what()) << "\n";
        return 1;
    } catch (const RecomputeError& e) {
        // The damage found is a finding of its own, whatever stops the value check.
        if (damage.empty())
            throw;
        c.io.err << "Die Werte wurden nicht geprüft: " << e.text() << "\n";
        return 1;
    }
    for (const QString& f : r.findings)
        c.io.out << f << "\n";
    // The summary goes to stderr, so stdout holds only damage and findings.
    if (r.from.isValid())
        c.io.err << "Geprüft: " << wire::formatDate(r.from) << " - " << wire::formatDate(r.to) << ", " << r.days
                 << " Tage, " << r.findings.size() << " Befunde.\n";
    else
        c.io.err << "Keine Tage im angegebenen Zeitraum.\n";
    return r.findings.isEmpty() && damage.empty() ? 0 : 1;
}

int historyCommand(AdminCall& c) { return historyReport(c.db, c.args, c.io); }

int messageCommand(AdminCall& c)
{
    // All remaining arguments form the text, joined by single spaces.
    const QString text = c.args.join(QLatin1Char(' ')).trimmed();
    if (text.isEmpty())
        throw Failure{QStringLiteral("Der Nachrichtentext fehlt.")};
    // The size is measured in cp1252 bytes, the form in which the notice is sent.
    failUnlessItFitsOneReply(cp1252::encode(text).size(), QStringLiteral("Der Nachrichtentext"));
    c.db.addNotice(QStringLiteral("TEXT"), text);
    c.io.out << "Nachricht hinterlegt.\n";
    return 0;
}

// ---- files

// The plant of "--plant N", or the installation without it.
int fileOwner(AdminCall& c)
{
    // plantOption also removes "--plant N" from the arguments, so later argument counts do not see
    // it.
    return c.args.contains(QStringLiteral("--plant")) ? plantOption(c.args, c.db) : kInstallation;
}

// NAME DATEI of "file get" and "file put".
void needNameAndFile(const AdminCall& c)
{
    // Exactly a name and a local path; the name must pass the same plain-file-name test the
    // request handler uses.
    if (c.args.size() != 2 || !RequestHandler::isPlainFileName(c.args.at(0)))
        throw Failure{QStringLiteral("file get|put [--plant N] NAME DATEI")};
}

int fileList(AdminCall& c)
{
    for (const QString& f : c.db.fileNames(fileOwner(c)))
        c.io.out << f << "\n";
    return 0;
}

int fileDel(AdminCall& c)
{
    // The owner is taken first, so "--plant N" is gone before the arguments are counted.
    const int owner = fileOwner(c);
    if (c.args.size() != 1 || !RequestHandler::isPlainFileName(c.args.at(0)))
        throw Failure{QStringLiteral("file del [--plant N] NAME")};
    const QString name = c.args.at(0);
    // A missing file is reported before the transaction starts.
    if (!c.db.file(owner, name))
        throw Failure{QStringLiteral("Datei %1 gibt es nicht.").arg(name)};
    c.db.transaction([&] {
        c.db.deleteFile(owner, name);
        // A selection's name leaves the plant's name list with its file.
        const auto kind = RequestHandler::selectionKind(name);
        // Deleting a selection file refreshes the owner's list of that kind, report selections or
        // the other kind.
        if (kind != RequestHandler::SelectionKind::None)
            RequestHandler::refreshSelectionList(c.db, owner, kind == RequestHandler::SelectionKind::Report);
        // Deleting the rights file tells workstations that user rights changed.
        if (name.compare(QLatin1String("RECHTE.VMR"), Qt::CaseInsensitive) == 0)
            c.db.addNotice(QStringLiteral("USER"), QStringLiteral("Benutzerrechte geändert."));
    });
    c.io.out << "Datei " << name << " gelöscht.\n";
    return 0;
}

int fileGet(AdminCall& c)
{
    // The owner is taken before needNameAndFile, so "--plant N" does not count as an argument.
    const int owner = fileOwner(c);
    needNameAndFile(c);
    const auto content = c.db.file(owner, c.args.at(0));
    if (!content)
        throw Failure{QStringLiteral("Datei %1 gibt es nicht.").arg(c.args.at(0))};
    writeFileOrFail(c.args.at(1), *content);
    return 0;
}

int filePut(AdminCall& c)
{
    const int owner = fileOwner(c);
    needNameAndFile(c);
    const QByteArray content = readFileOrFail(c.args.at(1));
    const QString name = c.args.at(0);
    // The size check names the stored file, not the local path.
    failUnlessItFitsOneReply(content.size(), QStringLiteral("Die Datei %1").arg(name));
    c.db.transaction([&] {
        c.db.putFile(owner, name, content);
        // The plant list in [Multi] always follows the plants the server really has.
        if (owner == kInstallation && name.compare(kServerIni, Qt::CaseInsensitive) == 0)
            c.db.syncServerIni();
        // A .CxP or .CxG file refreshes the owner's selection list; the flag is true for .CxP.
        if (name.endsWith(QLatin1String(".CxP"), Qt::CaseInsensitive) ||
            name.endsWith(QLatin1String(".CxG"), Qt::CaseInsensitive))
            RequestHandler::refreshSelectionList(c.db, owner, name.endsWith(QLatin1String(".CxP"), Qt::CaseInsensitive));
        // Storing the rights file tells workstations that user rights changed.
        if (name.compare(QLatin1String("RECHTE.VMR"), Qt::CaseInsensitive) == 0)
            c.db.addNotice(QStringLiteral("USER"), QStringLiteral("Benutzerrechte geändert."));
    });
    log::line(QStringLiteral("file put: %1 für %2, %3 Bytes (%4)")
                  .arg(name, owner == kInstallation ? QStringLiteral("@_ANL0") : QStringLiteral("@_ANL%1").arg(owner))
                  .arg(content.size())
                  .arg(adminSource(QStringLiteral("file")).address));
    c.io.out << "Datei " << name << " gespeichert.\n";
    return 0;
}

int backupCommand(AdminCall& c)
{
    if (c.args.size() != 1)
        throw Failure{QStringLiteral("backup DATEI")};
    const QString target = QFileInfo(c.args.first()).absoluteFilePath();
    const QString live = QFileInfo(Storage::databaseFile(c.settings.dataDir)).absoluteFilePath();
    // Refuses the database file and its -wal and -shm files by absolute path, and by canonical
    // path to catch a link to the database.
    if (target == live || target == live + QLatin1String("-wal") || target == live + QLatin1String("-shm") ||
        QFileInfo(target).canonicalFilePath() == QFileInfo(live).canonicalFilePath())
        throw Failure{QStringLiteral("Die Sicherung darf nicht die Datenbank selbst überschreiben.")};
    c.db.backupTo(c.args.first());
    c.io.out << "Sicherung in " << c.args.first() << " geschrieben.\n";
    return 0;
}

// ---- the table ------------------------------------------------------------------------------

struct AdminCommand {
    const char* command;
    const char* sub;   // nullptr: the command takes no subcommand
    const char* usage; // its line of the usage text; nullptr: told on the line of the row before
    int (*run)(AdminCall&);
    // Used for every failure of the command; check sets 2 because 1 already means findings.
    int failed = 1; // exit code when the command fails
};

// In the order of the usage text.
const AdminCommand kCommands[] = {
    {"init", nullptr, "init [--demo]", initCommand},
    {"user", "add", "user add NAME STUFE | user passwd NAME | user del NAME | user list   (Kennwort von stdin)", userAdd},
    {"user", "passwd", nullptr, userPasswd},
    {"user", "del", nullptr, userDel},
    {"user", "list", nullptr, userList},
    {"plant", "list", "plant list | plant del N --ja", plantList},
    {"plant", "del", nullptr, plantDel},
    {"plant", "add", "plant add NAME --catalogue XNAM32.VMR --groups XGRUP.VMR --limits LIMITS.INI [--from TT.MM.JJJJ]",
     plantAdd},
    {"import", nullptr, "import --plant N [--erweitern] [--ohne-pruefung] [--leere-loeschen] DATEI.csv", importCommand},
    {"online", nullptr, "online --plant N --from TT.MM.JJJJ [--quelle ONDAX|Kanal]   (Online-Daten neu abrufen)",
     onlineCommand},
    {"export", nullptr, "export --plant N --from TT.MM.JJJJ --to TT.MM.JJJJ DATEI.csv", exportCommand},
    {"lock", nullptr, "lock --plant N --until TT.MM.JJJJ", lockCommand},
    {"shrink", nullptr, "shrink --plant N --from TT.MM.JJJJ   (Tage davor entfernen)", shrinkCommand},
    {"recompute", nullptr, "recompute --plant N [--from TT.MM.JJJJ]", recomputeCommand},
    // 1 means "findings" there, so a failure must be told apart.
    {"check", nullptr, "check --plant N [--from TT.MM.JJJJ] [--to TT.MM.JJJJ]   (Befunde auf stdout; Status 0 = keine)",
     checkCommand, 2},
    {"history", nullptr,
     "history --plant N [--from TT.MM.JJJJ] [--to TT.MM.JJJJ] [--user NAME] [--param N] [--csv DATEI]", historyCommand},
    {"message", nullptr, "message TEXT", messageCommand},
    {"file", "list", "file list [--plant N] | file get [--plant N] NAME DATEI | file put [--plant N] NAME DATEI", fileList},
    {"file", "get", nullptr, fileGet},
    {"file", "put", nullptr, filePut},
    {"file", "del", "file del [--plant N] NAME", fileDel},
    {"backup", nullptr, "backup DATEI", backupCommand},
};

const AdminCommand* findCommand(const QStringList& args)
{
    // value() returns an empty string for a missing argument, so a short argument list simply
    // matches nothing.
    const QString cmd = args.value(0);
    const QString sub = args.value(1);
    // The first matching row wins; a row without a subcommand matches any second argument, e.g.
    // "user passwd NAME" finds the user/passwd row.
    for (const AdminCommand& c : kCommands)
        if (cmd == QLatin1String(c.command) && (!c.sub || sub == QLatin1String(c.sub)))
            return &c;
    return nullptr;
}

QByteArray usageText()
{
    QByteArray text = "Aufruf: vazaduvizozid [serve] [--data DIR] [--listen ADRESSE] [--port N]\n"
                      "        vazaduvizozid BEFEHL --data DIR ...\n"
                      "Befehle:\n";
    // Rows with no usage line are left out because the row before already describes them.
    for (const AdminCommand& c : kCommands)
        if (c.usage)
            text += QByteArray("  ") + c.usage + '\n';
    return text;
}

} // namespace

const char* adminUsage()
{
    // Built once on first use; the returned pointer stays valid until the program ends.
    static const QByteArray text = usageText();
    return text.constData();
}

bool isAdminCommand(const QStringList& args) { return findCommand(args) != nullptr; }

void initInstallation(Storage& db, const ServerSettings& settings, bool demo)
{
    // Each step below acts only when its part is missing, so running init again leaves an existing
    // installation unchanged.
    settings.writeDefaultsIfMissing();
    db.transaction([&] {
        if (!db.file(kInstallation, QStringLiteral("RECHTE.VMR"))) {
            rechte::RightsTable t;
            // Reading is open to all; entering values from level 3; results from level 2;
            // settings only for level 1.
            t.entries[rechte::MonatsprotokollSpeichern - 1].level = 2;
            t.entries[rechte::JahresberichtSpeichern - 1].level = 2;
            t.entries[rechte::MesswerteEingeben - 1].level = 3;
            t.entries[rechte::Schnelleingabe - 1].level = 3;
            t.entries[rechte::AqsWerteEingeben - 1].level = 3;
            t.entries[rechte::OnlineDatenAbrufen - 1].level = 3;
            // Whoever enters values may tidy the plant's selections; a reader may not.
            t.entries[rechte::AuswahlenVerwalten - 1] = {QString::fromUtf8(rechte::kAuswahlenVerwaltenName), 3};
            db.putFile(kInstallation, QStringLiteral("RECHTE.VMR"), t.toFile());
        }
        // The first user comes from the settings' name, trimmed and upper-cased, at level 1.
        if (db.users().empty()) {
            const QByteArray h = passwords::hash(passwords::normalize(settings.defaultAdminPassword));
            if (h.isEmpty())
                throw StorageError("Kennwort konnte nicht verschlüsselt werden.");
            db.putUser(settings.defaultAdminName.trimmed().toUpper(), 1, h);
        }
        // Demo plants and their online sources are installed only when no plant exists yet.
        if (demo && db.plants().empty()) {
            installDemo(db, today());
            installDemoOnline(settings.dataDir, today());
        }
        if (!db.file(kInstallation, kServerIni)) {
            // An IniFile with no path and no auto-save, used only to serialize a default
            // SERVER.INI with one Anlage entry.
            IniFile ini{QString()};
            ini.setAutoSave(false);
            ini.writeString(QStringLiteral("Anlage"), QStringLiteral("Klaerwerk"), QStringLiteral("Kläranlage"));
            db.putFile(kInstallation, kServerIni, ini.serialize());
        }
    });
}

int runAdmin(const QStringList& args, const ServerSettings& settings, AdminIo& io)
{
    const AdminCommand* command = findCommand(args);
    // An unknown command prints the usage text and returns 2, without opening the database.
    if (!command) {
        io.err << adminUsage();
        return 2;
    }
    try {
        Storage db;
        db.open(settings.dataDir);
        // The command sees only the arguments after its command and, if the row has one, its
        // subcommand.
        AdminCall call{db, settings, io, args.mid(command->sub ? 2 : 1)};
        return command->run(call);
    } catch (const Failure& f) {
        io.err << "Fehler: " << f.text << "\n";
        return command->failed;
    } catch (const RecomputeError& e) {
        io.err << "Fehler: " << e.text() << "\n";
        return command->failed;
    } catch (const std::exception& e) {
        io.err << "Fehler: " << QString::fromUtf8(e.what()) << "\n";
        return command->failed;
    }
}

} // namespace server
