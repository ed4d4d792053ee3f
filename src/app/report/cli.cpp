/*
 * Holds the shared plumbing of the headless report program. It prints UTF-8 lines to stderr and
 * stdout, takes the common options out of the argument list, and provides a prompt that records
 * each question and message and answers it with a fixed reply. It also provides the Session, which
 * connects to the server, logs on and loads one plant's catalogue. A subcommand first passes its
 * arguments through parseCommonOptions, which leaves behind only what it does not know, then
 * builds a Session and calls openOrReport before any evaluation, because open fills the plant
 * list, rights and catalogue in that order.
 */
#include "app/report/cli.h"
#include "session/katalogquelle.h"

#include "model/atomicfile.h"
#include "model/catalogueload.h"
#include "model/inifile.h"
#include "model/meldungen.h"
#include "model/workdir.h"
#include "serverlink/servercataloguesource.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTextStream>
#include <cstdio>
#include <iostream>
#include <string>

namespace report {

// Each line is flushed at once, so lines on stderr and stdout keep the order they were written in
// even when both go to one file.
void fehler(const QString& text)
{
    const QByteArray b = text.toUtf8();
    std::fwrite(b.constData(), 1, size_t(b.size()), stderr);
    std::fputc('\n', stderr);
    std::fflush(stderr);
}

void ausgabe(const QString& text)
{
    const QByteArray b = text.toUtf8();
    std::fwrite(b.constData(), 1, size_t(b.size()), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

// Only the first occurrence of name is taken, and a repeated option stays in args. On a missing
// value only the name is removed, for example ["--port","--plant","3"] leaves ["--plant","3"] with
// error set, and the result is nullopt exactly as for an absent option, so callers must check
// error.
std::optional<QString> takeValue(QStringList& args, const QString& name, QString& error)
{
    const qsizetype i = args.indexOf(name);
    if (i < 0)
        return std::nullopt;
    if (i + 1 >= args.size() || args.at(i + 1).startsWith(QLatin1String("--"))) {
        error = QStringLiteral("Option %1 braucht einen Wert.").arg(name);
        args.removeAt(i);
        return std::nullopt;
    }
    const QString v = args.at(i + 1);
    args.remove(i, 2);
    return v;
}

bool takeFlag(QStringList& args, const QString& name)
{
    // Every occurrence is removed, so a flag given twice counts once.
    return args.removeAll(name) > 0;
}

bool parseCommonOptions(QStringList& args, CommonOptions& out, QString& error)
{
    // An error from a missing value does not stop parsing: later options are still taken, a later
    // missing value overwrites the text, and false comes only from the final check. A bad port or
    // plant returns at once. --serverdaten is read first so that an explicit --server or --port
    // overrides it.
    error.clear();
    // A unit on the server's machine reads where the server listens from the server's own
    // settings, so the two cannot drift apart.
    if (auto v = takeValue(args, QStringLiteral("--serverdaten"), error)) {
        const QString ini = QDir(*v).filePath(QStringLiteral("vazaduvizozid.ini"));
        if (!QFile::exists(ini)) {
            error = QStringLiteral("Die Servereinstellungen %1 gibt es nicht.").arg(ini);
            return false;
        }
        IniFile settings(ini);
        settings.setAutoSave(false);
        const QString adresse = settings.readString(QStringLiteral("Server"), QStringLiteral("Adresse")).trimmed();
        if (!adresse.isEmpty())
            out.server = adresse == QLatin1String("0.0.0.0") ? QStringLiteral("127.0.0.1")
                         : adresse == QLatin1String("::")    ? QStringLiteral("::1")
                                                             : adresse;
        bool ok = false;
        const int p = settings.readString(QStringLiteral("Server"), QStringLiteral("Port")).trimmed().toInt(&ok);
        // A port in the settings that is not a number or lies outside 1…65535 is ignored silently,
        // unlike --port, which fails.
        if (ok && p > 0 && p < 65536)
            out.port = p;
    }
    if (auto v = takeValue(args, QStringLiteral("--server"), error))
        out.server = *v;
    if (auto v = takeValue(args, QStringLiteral("--port"), error)) {
        bool ok = false;
        const int p = v->toInt(&ok);
        if (!ok || p < 1 || p > 65535) {
            error = QStringLiteral("Ungültiger Port: %1").arg(*v);
            return false;
        }
        out.port = p;
    }
    if (auto v = takeValue(args, QStringLiteral("--plant"), error)) {
        bool ok = false;
        const int n = v->toInt(&ok);
        if (!ok || n < 1 || n > ServerLink::kMaxPlants) {
            error = QStringLiteral("Ungültige Anlage: %1 (1 … %2)").arg(*v).arg(ServerLink::kMaxPlants);
            return false;
        }
        out.plant = n;
    }
    if (auto v = takeValue(args, QStringLiteral("--user"), error))
        out.user = *v;
    if (auto v = takeValue(args, QStringLiteral("--workdir"), error))
        out.workdir = *v;
    return error.isEmpty();
}

QString passwortLesen()
{
    std::string line;
    std::getline(std::cin, line);
    QString password = QString::fromUtf8(line.data(), qsizetype(line.size()));
    // Removes the carriage return a Windows line end leaves behind. At end of input the password
    // is empty.
    if (password.endsWith(QLatin1Char('\r')))
        password.chop(1);
    return password;
}

bool writeFileAtomically(const QString& path, const QByteArray& data, QString& error)
{
    return writeFileWhole(path, data, error);
}

// --- HeadlessPrompt -----------------------------------------------------------------------------

namespace {
// Folds line breaks into spaces and simplified() collapses runs of whitespace, so every question
// or message prints as a single stderr line.
QString oneLine(QString t)
{
    t.replace(QLatin1String("\r\n"), QLatin1String(" "));
    t.replace(QLatin1Char('\n'), QLatin1Char(' '));
    t.replace(QLatin1Char('\r'), QLatin1Char(' '));
    return t.simplified();
}
} // namespace

void HeadlessPrompt::message(const QString& text, const QString&, Icon, const QString&)
{
    messages.append(text);
    fehler(QStringLiteral("Meldung: ") + oneLine(text));
}

// m_asked keeps every text until vergessen, so the count covers the whole task. With maxRepeats 5
// the sixth asking returns true, and only the first question found looping is kept.
bool HeadlessPrompt::countRepeat(const QString& text)
{
    m_asked.append(text);
    if (m_asked.count(text) > maxRepeats) {
        if (m_loopQuestion.isEmpty())
            m_loopQuestion = text;
        return true;
    }
    return false;
}

// The answer is No whether or not the question loops; countRepeat is called only to record a loop.
bool HeadlessPrompt::question(const QString& text, const QString&, Icon)
{
    questions.append(text);
    countRepeat(text);
    fehler(QStringLiteral("Frage: %1 → Nein").arg(oneLine(text)));
    return false;
}

int HeadlessPrompt::questionYesNoCancel(const QString& text, const QString&)
{
    questions.append(text);
    // 0 is reported as No; once the question has repeated too often, -1 is reported as cancel.
    const int a = countRepeat(text) ? -1 : 0;
    const QString shown = a == 0 ? QStringLiteral("Nein") : QStringLiteral("Abbrechen");
    fehler(QStringLiteral("Frage: %1 → %2").arg(oneLine(text), shown));
    return a;
}

std::optional<QString> HeadlessPrompt::inputText(const QString& question, const QString& proposal, const QString& title,
                                                 bool password)
{
    // Some inputs carry their question in the caption only.
    const QString q = question.isEmpty() ? title : question;
    questions.append(q);
    // The proposal is accepted as the answer. After too many repeats nullopt is returned, shown as
    // cancel, and a password answer is printed as *** instead of its text.
    const std::optional<QString> a = countRepeat(q) ? std::nullopt : std::optional<QString>(proposal);
    const QString shown = !a ? QStringLiteral("Abbrechen") : password ? QStringLiteral("***") : *a;
    fehler(QStringLiteral("Frage: %1 → %2").arg(oneLine(q), shown));
    return a;
}

void HeadlessPrompt::vergessen()
{
    // Also empties messages and questions, so they list only the new task.
    m_asked.clear();
    m_loopQuestion.clear();
    messages.clear();
    questions.clear();
}

// --- Session ------------------------------------------------------------------------------------

Session::Session(const CommonOptions& options) : m_opt(options)
{
    // The QTemporaryDir is owned by m_tmp, so the working directory lives exactly as long as the
    // session.
    if (m_opt.workdir.isEmpty()) {
        m_tmp = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/tarolog-report-XXXXXX"));
        WorkDir::set(m_tmp->path());
    } else {
        WorkDir::set(QFileInfo(m_opt.workdir).absoluteFilePath());
    }
    // No dialog can ask for a log-on: without --user a guarded function is refused with the
    // workstation's message.
    einrichten(m_headless);
    m_link.setNoticeTimerEnabled(false);
}

Session::~Session()
{
    m_link.close();
}

int Session::open(QString& error)
{
    m_tarologIni->reload();
    m_settings = TarologSettings::read(*m_tarologIni);
    TcpIpSettings tcp = m_settings.tcp;
    // The server and port always come from the options, overriding those in the settings file.
    tcp.server = m_opt.server;
    tcp.port = m_opt.port;
    m_link.setSettings(tcp);
    m_link.setQuickStop(true);

    // The workstation's first contact without starting a server: a report program must not leave
    // a server running that nobody asked for.
    m_link.setPlant(QStringLiteral("@_ANL0"));
    m_link.setCurrentDay(QDate::currentDate());
    if (!m_link.DateiHolen(Dateiart::Serverliste, {}, QStringLiteral("@_ANL0"), QDate::currentDate()).ok) {
        error = QStringLiteral("Der Server %1:%2 antwortet nicht !").arg(m_opt.server).arg(m_opt.port);
        return Aufruffehler;
    }
    if (m_link.Rechte_senden() < 0) {
        error = QStringLiteral("Benutzer-Rechte konnten nicht übertragen werden !");
        return Fehlgeschlagen;
    }
    m_serverIni->reload();
    m_server = ServerSettings::read(*m_serverIni);
    const QStringList plants = m_link.Anlagen_eintragen();
    m_anlagen = plants;
    // Plant numbers start at 1, so plant 3 against a list of 2 fails, and the default 1 fails when
    // the server lists none.
    if (m_opt.plant > plants.size()) {
        error = QStringLiteral("Die Anlage %1 gibt es auf dem Server nicht (%2 Anlagen).").arg(m_opt.plant).arg(plants.size());
        return Aufruffehler;
    }

    if (!m_opt.user.isEmpty()) {
        const QString password = m_opt.password ? *m_opt.password : passwortLesen();
        AnmeldeEingabe eingabe{m_opt.user, password, QString()};
        // A log-on that never reached the server is no wrong password: it leaves the log-on
        // before "Falsches Kennwort !" is said, and the run names the connection instead.
        struct Verbindungsverlust {
            QString grund;
        };
        AnmeldeErgebnis r = AnmeldeErgebnis::Abgelehnt;
        // The callback throws to leave anmelden when the connection drops, while a refusal returns
        // nullopt and lets anmelden report it. The exception is caught only here.
        try {
            r = anmelden(
                m_benutzer, m_link.rights, eingabe,
                [this](const QString& u, const QByteArray& f) -> std::optional<int> {
                    const Ergebnis<int> e = m_link.anmelden(u, f);
                    if (e.ok)
                        return e.wert;
                    if (!e.abgelehnt)
                        throw Verbindungsverlust{e.grund};
                    return std::nullopt;
                },
                m_headless);
        } catch (const Verbindungsverlust& v) {
            error = QStringLiteral("Die Verbindung zum Server %1:%2 ist bei der Anmeldung abgebrochen, das Kennwort "
                                   "wurde nicht geprüft%3.")
                        .arg(m_opt.server)
                        .arg(m_opt.port)
                        .arg(v.grund.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(v.grund.simplified()));
            return Aufruffehler;
        }
        // Only these two results count as refused; any other result continues to the plant.
        if (r == AnmeldeErgebnis::PasswortZuKurz || r == AnmeldeErgebnis::Abgelehnt) {
            error = QStringLiteral("Anmeldung von %1 abgelehnt.").arg(m_opt.user);
            return Fehlgeschlagen;
        }
    }

    // The plant and working date are switched only after the log-on, so the data area is read with
    // the rights of the user who logged on.
    m_link.setPlant(plantId());
    m_link.setCurrentDay(m_date);
    if (!m_link.Aktualisiere_DATA()) {
        error = QStringLiteral("Der Datenbereich der Anlage %1 konnte nicht gelesen werden.").arg(m_opt.plant);
        return Fehlgeschlagen;
    }

    KatalogQuelle source(m_link, m_headless, *m_auswahl);
    CatalogueLoadContext ctx{m_catalogue, m_plant, m_roles, m_headless, source};
    ctx.server = &m_server;
    ctx.maxName = m_settings.programm.maxName;
    ctx.warnungen = m_settings.programm.warnungen;
    ctx.year = m_date.year();
    const CatalogueLoadResult r = Init_Names_und_Groups(ctx);
    // The limits file is reloaded whether or not loading succeeded. Only a positive status fails;
    // an absent, zero or negative status continues.
    m_limitsIni->reload();
    if (r.status && int(*r.status) > 0) {
        error = QStringLiteral("Fehler bei Initialisierung !  Status=%1").arg(int(*r.status));
        return Fehlgeschlagen;
    }
    // The formulas are built from the catalogue just loaded, so this step must follow
    // Init_Names_und_Groups.
    m_formeln.ausKatalog(m_catalogue);
    return Fertig;
}

bool Session::interneVariablenBereit()
{
    // An empty reason means success, so the reason string is both the result and the message.
    const QString grund = interneVariablenBereitstellen();
    if (!grund.isEmpty())
        fehler(QStringLiteral("Die internen Variablen konnten nicht gelesen werden: %1").arg(grund));
    return grund.isEmpty();
}

int Session::openOrReport()
{
    QString error;
    const int rc = open(error);
    if (rc != Fertig)
        fehler(error);
    return rc;
}

std::vector<Subcommand>& subcommands()
{
    // A function-local static is created on first use, so Registrar objects in other files can
    // register during static initialization whatever the order of those files.
    static std::vector<Subcommand> table;
    return table;
}

} // namespace report
