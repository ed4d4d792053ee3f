/*
 * Carries each request to the server over one TCP socket and turns its reply into a result for the
 * caller. anfrage checks a request, points m_antwort at an Antwort on its own stack and calls
 * SendMyData, which connects if needed, logs on again after a reconnect and lets exchange write
 * the frame and wait in a nested event loop. endWait ends that wait: handleFrame calls it for the
 * matching reply, netTimerTick on a time-out, onDisconnected on a lost link. handleFrame fills the
 * Antwort through a decoder from antworttabelle, and ergebnis folds it into ok, fehlt or
 * abgelehnt. Notices only set flags, and timer1Tick acts on them while no request runs.
 */
#include "serverlink/serverlink.h"
#include "protocol/anmeldung.h"
#include "model/atomicfile.h"
#include "model/cp1252.h"
#include "model/helpers.h"
#include "model/inifile.h"
#include "model/meldungen.h"
#include "model/prompt.h"
#include "model/workdir.h"
#include "protocol/serverlock.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTcpSocket>
#include <QThread>

#include <cmath>

namespace {

using wire::checksumMatches;

// Socket errors as the operator's support staff know them from the Windows workstations.
int connectErrorCode(QAbstractSocket::SocketError e)
{
    // Each listed socket error gets a fixed number for the log and the messages. Any other error
    // becomes 10000 plus its enum value plus one, so enum value 7 would give 10008.
    switch (e) {
    case QAbstractSocket::ConnectionRefusedError: return 10061;
    case QAbstractSocket::SocketTimeoutError: return 10060;
    case QAbstractSocket::HostNotFoundError: return 11001;
    case QAbstractSocket::NetworkError: return 10051;
    case QAbstractSocket::RemoteHostClosedError: return 10054;
    default: return 10000 + static_cast<int>(e) + 1;
    }
}

} // namespace

// The socket's signals are wired to the link's handlers, and the one-second notice timer starts at
// once. The reply timer is started only by exchange.
ServerLink::ServerLink(QObject* parent)
    : QObject(parent)
{
    m_socket = new QTcpSocket(this);
    connect(m_socket, &QTcpSocket::readyRead, this, &ServerLink::onReadyRead);
    connect(m_socket, &QTcpSocket::connected, this, &ServerLink::onConnected);
    connect(m_socket, &QTcpSocket::disconnected, this, &ServerLink::onDisconnected);
    connect(m_socket, &QTcpSocket::errorOccurred, this, &ServerLink::onSocketError);
    // One tick of m_netTimer counts as one unit of timeoutSeconds in netTimerTick. With 30 and
    // 1000 ms, the 31st tick, about 31 seconds after sending, fails the request.
    m_netTimer.setInterval(m_tickMs);
    connect(&m_netTimer, &QTimer::timeout, this, &ServerLink::netTimerTick);
    m_timer1.setInterval(1000);
    connect(&m_timer1, &QTimer::timeout, this, &ServerLink::timer1Tick);
    m_timer1.start();
}

// Both timers stop, and a wait that is still running is quit so exchange can return. The socket's
// signals to this link are cut before the abort, so onDisconnected does not run during
// destruction.
ServerLink::~ServerLink()
{
    m_netTimer.stop();
    m_timer1.stop();
    if (m_loop)
        m_loop->quit();
    m_socket->disconnect(this);
    m_socket->abort();
}

// The settings are replaced as a whole, and the progress bar's maximum is updated, since it counts
// ticks up to the time-out.
void ServerLink::setSettings(const TcpIpSettings& s)
{
    m_settings = s;
    emit barNetRangeChanged(m_settings.timeoutSeconds);
}

void ServerLink::setTickInterval(int ms)
{
    // A zero or negative interval becomes 1 ms. The connect guard in ensureConnected also scales
    // with this value.
    m_tickMs = std::max(1, ms);
    m_netTimer.setInterval(m_tickMs);
}

void ServerLink::setNoticeTimerEnabled(bool on)
{
    if (on)
        m_timer1.start();
    else
        m_timer1.stop();
}

bool ServerLink::isConnected() const { return m_socket->state() == QAbstractSocket::ConnectedState; }

void ServerLink::close()
{
    // m_quietClose keeps onDisconnected from showing the operator a box. A socket not yet
    // unconnected after disconnectFromHost is aborted, so its disconnected signal still comes
    // while the flag is set.
    m_quietClose = true;
    m_socket->disconnectFromHost();
    if (m_socket->state() != QAbstractSocket::UnconnectedState)
        m_socket->abort();
    m_quietClose = false;
}

QString ServerLink::localPath(const QString& name) { return WorkDir::file(name); }

void ServerLink::setDateRange(const QDate& first, const QDate& last, qint32 count)
{
    m_firstDay = first;
    m_lastDay = last;
    m_recordCount = count;
}

void ServerLink::setLoggedIn(bool on)
{
    // Logging off also drops a pending silent re-log-on, so a reconnect after the log-off does not
    // log the old user back on.
    m_loggedIn = on;
    if (!on)
        m_relogonDue = false;
}

// ---------------------------------------------------------------------------------------------
// Requests

namespace {

const QString kAndereAnfrage = QStringLiteral("Eine andere Anfrage an den Server läuft noch.");

bool is(const QString& cmd, const char* code) { return cmd == QLatin1String(code); }

// The log-on in either form and the one-time value that comes before the sealed one.
bool isLogon(const QString& cmd)
{
    return is(cmd, req::kLogon) || is(cmd, req::kSealedLogon) || is(cmd, req::kLogonChallenge);
}

// Requests the logbook's date range does not restrict: the installation's files, the range itself,
// the log-on, the annual statistics read and the named files and selections.
bool ohneDatumspruefung(const QString& cmd)
{
    for (const char* c : {req::kSettingsRead, req::kDataInfo, req::kLogon, req::kLogonChallenge, req::kSealedLogon,
                          req::kYearStatisticsRead, req::kFileRead, req::kFileWrite, req::kSelectionDelete,
                          req::kSelectionRename})
        if (is(cmd, c))
            return true;
    return false;
}

// The length counts CP1252 bytes as they go into the header, not QString characters.
bool nameTooLong(const QString& name) { return cp1252::encode(name).size() > WireHeader::kCapName; }

QString zuLang(const QString& name) { return QStringLiteral("Dateiname %1 ist für die Übertragung zu lang !").arg(name); }

} // namespace

// Runs one request to its end and returns the outcome. The Antwort lives on this stack frame, and
// the reply handlers fill it through m_antwort while SendMyData waits. The checks run in order:
// busy, date range (skipped for @_ANL0 and for the codes in ohneDatumspruefung), name length
// (skipped for log-on) and payload size. Each failing check returns before anything is sent.
ServerLink::Antwort ServerLink::anfrage(const char* code, const QString& plant, const QDate& date,
                                        const QByteArray& payload, const QString& name, const QString& ziel)
{
    const QString command = QString::fromLatin1(code);
    Antwort a;
    a.ziel = ziel;
    if (m_busy) {
        // One frame buffer, one outstanding request: a nested request cannot be served, and the
        // running request's outcome must stay untouched.
        MeldungZeit(QStringLiteral("Anfrage %1 abgewiesen: eine andere Anfrage läuft noch.").arg(command));
        a.fehlgeschlagen = true;
        a.grund = kAndereAnfrage;
        return a;
    }
    try {
        // An invalid date means today, because the header carries a date in every case.
        const QDate day = date.isValid() ? date : QDate::currentDate();
        if (plant != QLatin1String("@_ANL0") && !ohneDatumspruefung(command)) {
            // Month and year requests name their period by its first day. A logbook that starts
            // within the period still has days there: judged by that one day, its first month
            // would never be read and a result stored for it would silently not be sent.
            QDate from = day, to = day;
            // A month read dated the 17th of a 31-day month is checked as the 1st to the 31st. A
            // logbook that starts on the 20th overlaps that period, so the request goes out.
            if (is(command, req::kMonthDaysRead) || is(command, req::kMonthResultRead)
                || is(command, req::kMonthResultWrite) || is(command, req::kRemarksRead)) {
                from = QDate(day.year(), day.month(), 1);
                to = from.addMonths(1).addDays(-1);
            } else if (is(command, req::kYearStatisticsWrite)) {
                from = QDate(day.year(), 1, 1);
                to = QDate(day.year(), 12, 31);
            }
            // The request passes only when both ends of the logbook are known and the period
            // shares at least one day with it. While the range is unknown, every date-checked
            // request is refused here.
            if (!(m_firstDay.isValid() && m_lastDay.isValid() && from <= m_lastDay && m_firstDay <= to)) {
                a.grund = QStringLiteral("Der %1 liegt außerhalb des Tagebuchs.").arg(wire::formatDate(from));
                // This return skips the check at the end, so the answer is marked as outside the
                // logbook but not as failed, and ergebnis reports it as fehlt.
                a.ausserhalb = true;
                return a;
            }
        }
        // The header's name field holds 40 characters: a longer name would reach the server cut
        // and a file be stored or read under another name than the one asked for.
        if (nameTooLong(name) && !isLogon(command)) {
            MeldungFehler(zuLang(name));
            a.fehlgeschlagen = true;
            a.grund = zuLang(name);
            return a;
        }
        if (payload.size() > wire::kMaxRequestPayload) {
            MeldungInfo(QStringLiteral("Fehler ! ServerBefehl"));
            a.fehlgeschlagen = true;
            a.grund = QStringLiteral("%1 ist für die Übertragung zu groß (%2 Bytes, höchstens %3 Bytes) !")
                          .arg(name.isEmpty() ? command : name)
                          .arg(payload.size())
                          .arg(wire::kMaxRequestPayload);
            return a;
        }
        const QByteArray frame = wire::buildRequest(command, plant, day, payload, name);
        // m_busy and m_antwort are set only around the send and are reset on the normal path and
        // in the catch alike. A later reply therefore never finds m_antwort pointing at this
        // finished stack Antwort.
        m_busy = true;
        emit busyChanged(true);
        m_antwort = &a;
        SendMyData(frame, command);
        m_antwort = nullptr;
        m_busy = false;
        emit busyChanged(false);
    } catch (...) {
        MeldungInfo(QStringLiteral("Fehler ! ServerBefehl"));
        a.fehlgeschlagen = true;
        m_antwort = nullptr;
        if (m_busy) {
            m_busy = false;
            emit busyChanged(false);
        }
    }
    // An answer that never reached the socket counts as failed, whatever the handlers left in it.
    // This covers a failed connect and a frame that SendMyData dropped.
    if (!a.gesendet)
        a.fehlgeschlagen = true;
    return a;
}

template <typename T>
Ergebnis<T> ServerLink::ergebnis(const Antwort& a, const QDate& tag) const
{
    // Folds an Antwort into the caller's flags in this order: outside the logbook gives fehlt;
    // sent, not failed and not refused gives ok; anything else gives abgelehnt only if a refusal
    // was actually received. wert is not filled here; each caller copies its own data on ok.
    Ergebnis<T> e;
    if (a.ausserhalb) {
        // Nothing is kept for a period the logbook does not cover.
        e.fehlt = true;
        e.grund = a.grund;
        return e;
    }
    if (a.gesendet && !a.fehlgeschlagen && !a.abgelehnt) {
        e.ok = true;
        return e;
    }
    // handleRefusal sets both flags for an empty refusal payload. Such an answer still counts as
    // abgelehnt here, because the refusal did arrive.
    e.abgelehnt = a.gesendet && a.abgelehnt;
    // The reason the handlers stored comes first. A generic text is used only when they stored
    // none, chosen by whether the request was refused, never sent or lost.
    if (!a.grund.isEmpty())
        e.grund = a.grund;
    else if (e.abgelehnt)
        e.grund = QStringLiteral("Der Server hat die Anfrage abgelehnt.");
    else if (!a.gesendet)
        e.grund = QStringLiteral("Die Anfrage für den %1 wurde nicht gesendet.").arg(wire::formatDate(tag));
    else
        e.grund = QStringLiteral("Netzwerkfehler ! Die Übertragung ist fehlgeschlagen.");
    return e;
}

Ergebnis<Tagessatz> ServerLink::tagLesen(const QDate& tag)
{
    const Antwort a = anfrage(req::kDayRead, m_plant, tag);
    Ergebnis<Tagessatz> e = ergebnis<Tagessatz>(a, tag);
    // The record and its number are copied only on success. For any other outcome wert stays
    // default-constructed.
    if (e.ok)
        e.wert = {a.satz, a.nummer};
    return e;
}

Ergebnis<TagMitVortag> ServerLink::tagMitVortagLesen(const QDate& tag)
{
    // The server answers the day before the first one as well; the formulas then see it missing.
    const QDate davor = tag.addDays(-1);
    const Antwort hr = anfrage(req::kPreviousDayRead, m_plant, davor);
    Ergebnis<TagMitVortag> e = ergebnis<TagMitVortag>(hr, davor);
    // Before the logbook the day is not asked for at all.
    if (!e.ok && !hr.ausserhalb)
        return e;
    // e is replaced by the day's own result, so a previous day that lay outside the logbook leaves
    // no reason behind once the day itself is read.
    const Antwort dr = anfrage(req::kDayRead, m_plant, tag);
    e = ergebnis<TagMitVortag>(dr, tag);
    if (!e.ok)
        return e;
    e.wert.tag = dr.satz;
    e.wert.nummer = dr.nummer;
    // Record number 0: the day precedes the logbook, so has no day before it either.
    if (dr.nummer != 0 && !hr.ausserhalb)
        e.wert.vortag = hr.satz;
    return e;
}

// Every write takes this path: the payload goes out with the current plant and the given date, and
// only the server's OK gives ok.
Ergebnis<> ServerLink::speichern(const char* code, const QDate& tag, const QByteArray& payload)
{
    return ergebnis<std::monostate>(anfrage(code, m_plant, tag, payload), tag);
}

Ergebnis<> ServerLink::tagSchreiben(const DayRecord& satz, const QDate& tag)
{
    return speichern(req::kDayWrite, tag, satz.toBytes());
}

Ergebnis<> ServerLink::schnelleingabeSchreiben(const DayRecord& satz, const QDate& tag)
{
    return speichern(req::kQuickEntryWrite, tag, satz.toBytes());
}

Ergebnis<MonthResult> ServerLink::monatsergebnisHolen(int month, int year)
{
    const QDate first(year, month, 1);
    const Antwort a = anfrage(req::kMonthResultRead, m_plant, first);
    Ergebnis<MonthResult> e = ergebnis<MonthResult>(a, first);
    if (!e.ok)
        return e;
    // Only a reply named after the request carries a result; any other means the server keeps none.
    if (const auto r = a.daten.isEmpty() ? std::nullopt : MonthResult::fromBytes(a.daten)) {
        e.wert = *r;
        return e;
    }
    // A reply that was sent and accepted but carries no parsable record turns ok into fehlt.
    // Callers can then tell "nothing stored" from a network fault.
    e.ok = false;
    e.fehlt = true;
    e.grund = QStringLiteral("Für %1 %2 ist kein Monatsbericht gespeichert.").arg(helpers::monthName(month)).arg(year);
    return e;
}

Ergebnis<> ServerLink::monatsergebnisSenden(int month, int year, const MonthResult& ergebnis)
{
    return speichern(req::kMonthResultWrite, QDate(year, month, 1), ergebnis.toBytes());
}

Ergebnis<YearStatistics> ServerLink::jahresstatistikHolen(int year)
{
    const QDate first(year, 1, 1);
    const Antwort a = anfrage(req::kYearStatisticsRead, m_plant, first);
    Ergebnis<YearStatistics> e = ergebnis<YearStatistics>(a, first);
    if (!e.ok)
        return e;
    if (const auto s = a.daten.isEmpty() ? std::nullopt : YearStatistics::fromBytes(a.daten)) {
        e.wert = *s;
        return e;
    }
    // As for the month result, an OK reply without a stored record is reported as fehlt rather
    // than as success.
    e.ok = false;
    e.fehlt = true;
    e.grund = QStringLiteral("Für %1 ist keine Jahresstatistik gespeichert.").arg(year);
    return e;
}

Ergebnis<> ServerLink::jahresstatistikSenden(int year, const YearStatistics& statistik)
{
    return speichern(req::kYearStatisticsWrite, QDate(year, 1, 1), statistik.toBytes());
}

Ergebnis<wire::DataInfo> ServerLink::datenInfoLesen()
{
    // The header carries m_currentDay. kDataInfo is exempt from the date check, so this request
    // works before the logbook range is known.
    const Antwort a = anfrage(req::kDataInfo, m_plant, m_currentDay);
    Ergebnis<wire::DataInfo> e = ergebnis<wire::DataInfo>(a, m_currentDay);
    if (e.ok)
        e.wert = a.info;
    return e;
}

Ergebnis<> ServerLink::onlineDatenAbrufen(Onlinequelle quelle, const QDate& tag)
{
    return ergebnis<std::monostate>(
        anfrage(quelle == Onlinequelle::Kanal ? req::kSewerData : req::kOnlineData, m_plant, tag), tag);
}

Ergebnis<> ServerLink::AuswahlLoeschen(const QString& file)
{
    // Only the file name part goes to the server, so a local directory in file never reaches it.
    return ergebnis<std::monostate>(
        anfrage(req::kSelectionDelete, m_plant, m_currentDay, {}, QFileInfo(file).fileName()), m_currentDay);
}

Ergebnis<> ServerLink::AuswahlUmbenennen(const QString& file, const QString& newFile)
{
    // Checked here because anfrage checks only the header's name, and the new name travels in the
    // payload. Nothing is sent, so the result is neither ok nor abgelehnt.
    if (nameTooLong(newFile)) {
        MeldungFehler(zuLang(newFile));
        Ergebnis<> e;
        e.grund = zuLang(newFile);
        return e;
    }
    return ergebnis<std::monostate>(anfrage(req::kSelectionRename, m_plant, m_currentDay, cp1252::encode(newFile),
                                            QFileInfo(file).fileName()),
                                    m_currentDay);
}

void ServerLink::SendMyData(const QByteArray& frame, const QString& command)
{
    try {
        // A frame shorter than a bare header is not sent. anfrage then marks the answer failed
        // because gesendet stayed false.
        if (frame.size() <= WireHeader::kSize - 1)
            return;
        if (!ensureConnected())
            return;
        if (isLogon(command))
            m_relogonDue = false; // the operator logs on himself
        // Runs before the request's own exchange. The re-log-on's replies are therefore matched
        // and consumed first, and the waiting Antwort is not touched.
        relogonIfNeeded();
        exchange(frame, command);
    } catch (...) {
        MeldungInfo(QStringLiteral("Fehler ! SendMyData"));
        failRequest();
    }
}

// Blocks in a local event loop until the socket connects, reports an error or the guard fires. The
// guard lasts timeoutSeconds ticks: 30 × 1000 ms gives 30 seconds.
bool ServerLink::ensureConnected()
{
    if (m_socket->state() == QAbstractSocket::ConnectedState)
        return true;
    // No new connection is made while the application shuts down, and the request fails as not
    // sent.
    if (QCoreApplication::closingDown())
        return false;
    if (m_socket->state() != QAbstractSocket::UnconnectedState)
        m_socket->abort();
    // A new connection starts with an empty decoder, so bytes left over from the old stream cannot
    // prefix the first reply.
    m_decoder.reset();

    QEventLoop loop;
    QTimer guard;
    guard.setSingleShot(true);
    connect(m_socket, &QTcpSocket::connected, &loop, &QEventLoop::quit);
    connect(m_socket, &QTcpSocket::errorOccurred, &loop, &QEventLoop::quit);
    connect(&guard, &QTimer::timeout, &loop, &QEventLoop::quit);
    // m_connecting sends this attempt's connected and error signals to CliSocketSessionConnected.
    // Outside a connect, onConnected and onSocketError treat them differently.
    m_connecting = true;
    m_socket->connectToHost(m_settings.server, static_cast<quint16>(m_settings.port));
    // A host that never answers must not hang the workstation beyond the reply time-out.
    guard.start(std::max(1, m_settings.timeoutSeconds) * m_tickMs);
    // The loop runs only while the attempt is still under way. A socket that has already connected
    // or failed skips the wait.
    if (m_socket->state() != QAbstractSocket::ConnectedState && m_socket->state() != QAbstractSocket::UnconnectedState)
        loop.exec();
    // A socket still connecting after the loop means that only the guard ended the wait.
    const bool timedOut = m_socket->state() != QAbstractSocket::ConnectedState
                          && m_socket->state() != QAbstractSocket::UnconnectedState;
    if (timedOut) {
        m_socket->abort();
        m_connecting = false;
        CliSocketSessionConnected(connectErrorCode(QAbstractSocket::SocketTimeoutError));
        return false;
    }
    m_connecting = false;
    // The error handler has already reported the code here. The request is marked failed in either
    // case.
    if (m_socket->state() != QAbstractSocket::ConnectedState) {
        failRequest();
        return false;
    }
    // Keep-alive lets an idle link notice a dead peer, and low delay sends the small request
    // frames without waiting to batch them.
    m_socket->setSocketOption(QAbstractSocket::KeepAliveOption, 1);
    m_socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    return true;
}

void ServerLink::relogonIfNeeded()
{
    // The server keeps the log-on per connection: after a reconnect the operator would silently
    // lose every right although the window still shows him logged on.
    if (!m_relogonDue || !m_loggedIn || m_relogging)
        return;
    // The flag is cleared first, so a failure is not retried within this request. A disconnect
    // during these exchanges sets it again for the next one.
    m_relogonDue = false;
    m_relogging = true;
    // The caller's Antwort is put aside while the two log-on exchanges fill their own, and it is
    // restored afterwards, so their replies never land in the waiting request.
    Antwort* request = m_antwort;
    // A fresh one-time value first: the log-on sent after the last reconnect is spent.
    Antwort challenge;
    m_antwort = &challenge;
    exchange(wire::buildRequest(QLatin1String(req::kLogonChallenge), m_plant, QDate::currentDate()),
             QLatin1String(req::kLogonChallenge));
    Antwort logon;
    m_antwort = &logon;
    // Without a usable one-time value no log-on is sent. m_loggedIn is left unchanged, and the log
    // line reports the user as logged on again.
    if (const auto l = anmeldeRahmen(challenge, m_user, m_relogonPassword))
        exchange(wire::buildRequest(QLatin1String(l->code), m_plant, QDate::currentDate(), l->payload, l->name),
                 QLatin1String(l->code));
    // A refusal logs the user off; a lost reply leaves him logged on for the next connection.
    m_antwort = request;
    m_relogging = false;
    MeldungZeit(m_loggedIn ? QStringLiteral("Benutzer %1 wieder angemeldet.").arg(m_user)
                           : QStringLiteral("Benutzer %1 konnte nicht wieder angemeldet werden.").arg(m_user));
}

// Sends one frame and waits until endWait quits the loop. Returns false when the current Antwort
// was marked failed.
bool ServerLink::exchange(const QByteArray& frame, const QString& command)
{
    // m_pending holds the code that the reply must carry for handleFrame to accept it. The bar and
    // the timer are reset before the connection check.
    m_pending = command;
    m_ticks = 0;
    emit barNetChanged(0);
    m_netTimer.start(m_tickMs);
    if (m_socket->state() != QAbstractSocket::ConnectedState) {
        // Lost while logging on again: nothing was sent, so the request failed.
        m_netTimer.stop();
        setGrund(QStringLiteral("Die Verbindung zum Server ist unterbrochen."));
        failRequest();
        return false;
    }
    m_awaiting = true;
    // gesendet is set before the write, so a frame that reached the socket counts as sent even if
    // its reply never comes.
    if (m_antwort)
        m_antwort->gesendet = true;
    m_socket->write(frame);
    // Out now rather than on the next pass of the event loop: one wake-up less per request.
    m_socket->flush();
    QEventLoop loop;
    m_loop = &loop;
    // A disconnect during write or flush may already have ended the wait. Entering the loop then
    // would leave nothing to quit it until the time-out.
    if (m_awaiting)
        loop.exec();
    m_loop = nullptr;
    // Cleared so that a late reply to this code no longer matches.
    m_pending.clear();
    return !(m_antwort && m_antwort->fehlgeschlagen);
}

// Every wait ends here. Stopping the timer keeps a finished request from timing out afterwards.
void ServerLink::endWait()
{
    m_awaiting = false;
    m_netTimer.stop();
    m_ticks = 0;
    emit barNetChanged(0);
    if (m_loop)
        m_loop->quit();
}

void ServerLink::failRequest()
{
    // Has no effect while no request is waiting, such as for a connect error outside a request.
    if (m_antwort)
        m_antwort->fehlgeschlagen = true;
}

void ServerLink::setGrund(const QString& text)
{
    // Only the first reason is kept. Later reasons for the same request are ignored, as is any
    // call while no request waits.
    if (m_antwort && m_antwort->grund.isEmpty())
        m_antwort->grund = text;
}

// ---------------------------------------------------------------------------------------------
// Files

namespace {

const char* holBefehl(Dateiart art)
{
    // Maps each file kind to the request code that reads it. A value that is not listed falls back
    // to the named file read.
    switch (art) {
    case Dateiart::Benannt: return req::kFileRead;
    case Dateiart::Monatsdaten: return req::kMonthDaysRead;
    case Dateiart::Bemerkungen: return req::kRemarksRead;
    case Dateiart::Serverliste: return req::kSettingsRead;
    case Dateiart::Parameternamen: return req::kCatalogueRead;
    case Dateiart::Parametergruppen: return req::kGroupsRead;
    case Dateiart::Jahresspalten: return req::kYearParametersRead;
    case Dateiart::Berichtsauswahlen: return req::kReportSelectionsRead;
    case Dateiart::Grafikauswahlen: return req::kGraphicSelectionsRead;
    }
    return req::kFileRead;
}

} // namespace

QString ServerLink::zielname(Dateiart art, const QString& name, const QString& anlage)
{
    switch (art) {
    case Dateiart::Serverliste:
        return anlage == QLatin1String("@_ANL0") ? QStringLiteral("SERVER.INI") : QStringLiteral("LIMITS%1.INI").arg(anlage);
    case Dateiart::Benannt:
    case Dateiart::Monatsdaten:
    case Dateiart::Bemerkungen: break;
    default: return QLatin1String(req::fixedFile(QString::fromLatin1(holBefehl(art))));
    }
    return QFileInfo(name).fileName();
}

// Fetches one file into the working directory and returns its bytes. dateiDecodieren writes the
// file while the request waits, and this method reads it back afterwards.
Dateiergebnis ServerLink::DateiHolen(Dateiart art, const QString& name, const QString& anlage, const QDate& tag)
{
    const QString plant = anlage.isEmpty() ? m_plant : anlage;
    const QDate day = tag.isValid() ? tag : m_currentDay;
    const QString ziel = zielname(art, name, plant);
    Dateiergebnis e;
    // Checked before the local copy is removed, so a refused nested fetch leaves the running
    // request's file alone.
    if (m_busy) {
        e.grund = kAndereAnfrage;
        return e;
    }
    if (ziel.isEmpty()) {
        e.grund = QStringLiteral("Kein Dateiname angegeben.");
        return e;
    }
    // The old copy goes first. A reply with an empty payload writes no file, so it is reported as
    // fehlt below instead of returning stale content.
    QFile::remove(localPath(ziel));
    const char* code = holBefehl(art);
    // Only the named requests say which file they want; the others fetch their fixed one.
    const bool benannt = art == Dateiart::Benannt;
    const Antwort a = anfrage(code, plant, day, {}, benannt ? ziel : QString(), ziel);
    e = ergebnis<QByteArray>(a, day);
    if (!e.ok)
        return e;
    QFile f(localPath(ziel));
    if (!f.open(QIODevice::ReadOnly)) {
        e.ok = false;
        e.fehlt = true;
        e.grund = QStringLiteral("Die Datei %1 ist auf dem Server nicht vorhanden.").arg(ziel);
        return e;
    }
    e.wert = f.readAll();
    if (f.error() != QFileDevice::NoError) {
        e.ok = false;
        e.wert.clear();
        e.grund = QStringLiteral("Datei %1 konnte nicht gelesen werden !").arg(ziel);
    }
    return e;
}

Dateiergebnis ServerLink::senden(const char* code, const QString& name, const QByteArray& inhalt, const QString& plant,
                                 const QDate& day)
{
    if (is(QString::fromLatin1(code), req::kFileWrite))
        MeldungInfo(QStringLiteral("Datei im VAZADUVIZOZID speichern: ") + name);
    MeldungInfo(QStringLiteral("%1 Bytes.").arg(inhalt.size()));
    // The server gets a plain file name, never a local directory. Only the server's "OK" is a
    // save: a file not sent, a refusal or a lost reply are none.
    return ergebnis<QByteArray>(anfrage(code, plant, day, inhalt, QFileInfo(name).fileName()), day);
}

namespace {

// Why a file cannot be sent at all, or empty.
QString sendenAbgewiesen(Dateiart art, const QString& name, bool busy)
{
    // Only named files and remarks may be sent. The kind is checked before busy, so a wrong kind
    // is reported as such even while a request is running.
    if (art != Dateiart::Benannt && art != Dateiart::Bemerkungen)
        return QStringLiteral("Diese Datei kann nicht zum Server gesendet werden.");
    if (busy)
        return kAndereAnfrage;
    if (QFileInfo(name).fileName().isEmpty())
        return QStringLiteral("Kein Dateiname angegeben.");
    return {};
}

} // namespace

Dateiergebnis ServerLink::DateiSenden(const QString& name, const QByteArray& inhalt, const QString& anlage,
                                      const QDate& tag, Dateiart art)
{
    Dateiergebnis e;
    e.grund = sendenAbgewiesen(art, name, m_busy);
    if (!e.grund.isEmpty())
        return e;
    // An empty anlage means the current plant and an invalid date means the current day, as in
    // DateiHolen. The request code follows the kind.
    return senden(art == Dateiart::Bemerkungen ? req::kRemarksWrite : req::kFileWrite, name, inhalt,
                  anlage.isEmpty() ? m_plant : anlage, tag.isValid() ? tag : m_currentDay);
}

Dateiergebnis ServerLink::ArbeitsdateiSenden(const QString& name, const QString& anlage, const QDate& tag, Dateiart art)
{
    const QString fileName = QFileInfo(name).fileName();
    Dateiergebnis e;
    e.grund = sendenAbgewiesen(art, name, m_busy);
    if (!e.grund.isEmpty())
        return e;
    // The local path is resolved from name in the working directory, while only its file name part
    // is sent.
    const QString path = localPath(name);
    MeldungZeit(QStringLiteral("Schreiben :") + path);
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        MeldungZeit(QStringLiteral("Datei wurde nicht gefunden !"));
        e.grund = QStringLiteral("Datei %1 wurde nicht gefunden !").arg(fileName);
        return e;
    }
    const QByteArray inhalt = f.readAll();
    // A short read is refused as well, so only a complete local copy goes out.
    if (f.error() != QFileDevice::NoError || inhalt.size() != f.size()) {
        MeldungZeit(QStringLiteral("Stream : Fehler beim Lesen ! Datei wurde nicht gesendet."));
        e.grund = QStringLiteral("Datei %1 konnte nicht gelesen werden !").arg(fileName);
        return e;
    }
    return DateiSenden(name, inhalt, anlage, tag, art);
}

// Counts ticks while a reply is awaited and drives the progress bar with them. Once the count
// passes timeoutSeconds, the request fails with a reason and the link is dropped.
void ServerLink::netTimerTick()
{
    try {
        if (m_awaiting) {
            ++m_ticks;
            emit barNetChanged(m_ticks);
            if (m_ticks > m_settings.timeoutSeconds) {
                failRequest();
                setGrund(QStringLiteral("Server antwortet nicht. Bitte überprüfen !"));
                MeldungZeit(QStringLiteral("Server antwortet nicht. Bitte überprüfen !"));
                endWait();
                // The late reply would still come on this connection and could be taken for the
                // answer to the next request of the same kind. A fresh connection cannot carry it.
                m_decoder.reset();
                // m_quietClose keeps the abort's disconnect from showing a box. m_awaiting is
                // already false, so onDisconnected does not touch the failed request again.
                m_quietClose = true;
                m_socket->abort();
                m_quietClose = false;
            }
        } else {
            // A timer still running after its wait has ended stops itself here.
            m_netTimer.stop();
            m_ticks = 0;
            emit barNetChanged(0);
        }
    } catch (...) {
        MeldungInfo(QStringLiteral("Fehler ! NetTimerTimer"));
    }
}

// ---------------------------------------------------------------------------------------------
// Socket events

void ServerLink::onConnected()
{
    // Success is reported only for an attempt started by ensureConnected.
    if (m_connecting)
        CliSocketSessionConnected(0);
}

void ServerLink::onSocketError()
{
    // During a connect, the error ends the attempt with its numeric code. Afterwards only errors
    // other than a peer close are logged, since onDisconnected reports the close.
    if (m_connecting) {
        m_connecting = false;
        CliSocketSessionConnected(connectErrorCode(m_socket->error()));
        return;
    }
    if (m_socket->error() != QAbstractSocket::RemoteHostClosedError)
        MeldungZeit(QStringLiteral("CliSocket : Error !"));
}

void ServerLink::CliSocketSessionConnected(int code)
{
    try {
        // A non-zero code fails the current request and clears m_awaiting. m_quickStop suppresses
        // the operator box.
        if (code != 0) {
            failRequest();
            setGrund(QStringLiteral("Tarolog-Server ist nicht aktiv !"));
            m_awaiting = false;
            MeldungZeit(QStringLiteral("Tarolog-Server ist nicht aktiv ! Fehler #%1").arg(code));
            if (!m_quickStop && m_prompt)
                m_prompt->message(QStringLiteral("Tarolog-Server ist nicht aktiv !"), QString(), Prompt::Icon::Critical);
            return;
        }
        MeldungZeit(QStringLiteral("Mit dem Server %1 verbunden.\r\nMax. Wartezeit : %2 Sekunden.\r\n"
                                   "Monatsdatenaktualisierung alle %3 Minuten.")
                        .arg(m_settings.server)
                        .arg(m_settings.timeoutSeconds)
                        .arg(m_settings.aktualisierungMinutes));
        // After a connect, the bar's maximum is set again from the time-out in use.
        emit barNetRangeChanged(m_settings.timeoutSeconds);
    } catch (...) {
        MeldungInfo(QStringLiteral("Fehler ! CliSocketSessionConnected"));
    }
}

void ServerLink::onDisconnected()
{
    const bool wasWaiting = m_awaiting;
    m_decoder.reset();
    // The server keeps log-ons per connection, so any disconnect while logged on schedules a
    // silent re-log-on before the next request.
    if (m_loggedIn)
        m_relogonDue = true;
    // A peer close or an unknown error is logged as code 0.
    const int code = m_socket->error() == QAbstractSocket::RemoteHostClosedError
                             || m_socket->error() == QAbstractSocket::UnknownSocketError
                         ? 0
                         : connectErrorCode(m_socket->error());
    const QString text = QStringLiteral("Verbindung mit  > %1 <  beendet !").arg(m_settings.server);
    MeldungZeit(text + QStringLiteral("  %1").arg(code));
    if (wasWaiting) {
        // The reply will never come: the request failed, whatever the caller finds on disk.
        failRequest();
        setGrund(text);
        endWait();
    }
    // The box tells the operator that the server went away, not that the workstation hung up.
    if (!m_quietClose && !m_quickStop && !m_settings.isLocal() && m_prompt)
        m_prompt->message(text);
}

void ServerLink::onReadyRead()
{
    try {
        // Reads in chunks of kChunk and feeds the decoder, which may return several events per
        // chunk. Frames are handled in arrival order, and header faults are only logged.
        while (m_socket->bytesAvailable() > 0) {
            const QByteArray chunk = m_socket->read(wire::kChunk);
            if (chunk.isEmpty())
                break;
            for (const auto& ev : m_decoder.feed(chunk)) {
                switch (ev.kind) {
                case wire::FrameDecoder::Event::BadHeader:
                    // Bad-header events shorter than a header are not logged.
                    if (ev.bytes >= WireHeader::kSize)
                        MeldungZeit(QStringLiteral("%1 fehlerhafte Headerbytes empfangen. ").arg(ev.bytes));
                    break;
                case wire::FrameDecoder::Event::Oversize:
                    MeldungZeit(QStringLiteral("%1 fehlerhafte Headerbytes empfangen. ").arg(WireHeader::kSize));
                    break;
                case wire::FrameDecoder::Event::FrameReady:
                    handleFrame(ev.frame);
                    break;
                }
            }
        }
    } catch (...) {
        MeldungInfo(QStringLiteral("Fehler ! CliSocketDataAvailable"));
    }
}

// ---------------------------------------------------------------------------------------------
// Replies

const std::vector<ServerLink::Antwortzeile>& ServerLink::antworttabelle()
{
    // Mirrors the server's routes: every request code it answers, with what its "OK" reply carries.
    static const std::vector<Antwortzeile> table = [] {
        // Built once, on first use, from req::codes(). Only request-direction codes get a row, and
        // a payload kind without a case keeps the decoder that only checks the checksum.
        std::vector<Antwortzeile> rows;
        for (const req::Code& c : req::codes()) {
            if (c.direction != req::Direction::Request)
                continue;
            Decoder d = &ServerLink::ohneDatenDecodieren;
            switch (c.answered) {
            case req::Payload::DayRecord: d = &ServerLink::tagDecodieren; break;
            case req::Payload::DataInfo: d = &ServerLink::datenInfoDecodieren; break;
            case req::Payload::File:
            case req::Payload::DayRecords: d = &ServerLink::dateiDecodieren; break;
            case req::Payload::MonthResult:
            case req::Payload::YearStatistics: d = &ServerLink::ergebnisDecodieren; break;
            case req::Payload::History: d = &ServerLink::verlaufDecodieren; break;
            // Level replies go to anmeldungDecodieren, which is what sets m_loggedIn.
            case req::Payload::Level: d = &ServerLink::anmeldungDecodieren; break;
            case req::Payload::Challenge: d = &ServerLink::einmalwertDecodieren; break;
            case req::Payload::None:
            case req::Payload::Text:
            case req::Payload::Logon:
            case req::Payload::SealedLogon: break;
            }
            rows.push_back({&c, d});
        }
        return rows;
    }();
    return table;
}

// Linear search of the table. A code the table lacks gives nullptr, which handleFrame reports as
// an unknown command.
const ServerLink::Antwortzeile* ServerLink::antwortzeile(const QString& code)
{
    for (const Antwortzeile& z : antworttabelle())
        if (code == QLatin1String(z.code->code))
            return &z;
    return nullptr;
}

void ServerLink::handleFrame(const wire::Frame& f)
{
    const QString cmd = f.header.command;
    try {
        if (is(cmd, req::kNotice)) {
            // A notice never answers the request that waits; only its own reply ends the wait.
            handleNotice(f);
            return;
        }
        // Every reply goes to the caller that asked for it: a stray one (late, or a reply to a
        // request never sent) must neither pass for the answer to another request nor land
        // under another file's name.
        if (!m_awaiting || cmd != m_pending || !m_antwort) {
            MeldungZeit(QStringLiteral("Antwort %1 ohne Anfrage verworfen.").arg(cmd));
            return;
        }
        Antwort& a = *m_antwort;
        a.name = f.header.name;
        // Any status other than the exact text OK counts as a refusal.
        a.abgelehnt = f.header.status != QLatin1String("OK");
        // A faulty reply is dropped: the request fails and runs into its time-out, as when no
        // reply had come at all.
        if (a.abgelehnt) {
            // A refusal whose checksum fails is treated as no reply. abgelehnt is cleared so that
            // ergebnis reports a failure, not a refusal.
            if (!handleRefusal(f, a)) {
                a.abgelehnt = false;
                failRequest();
                return;
            }
        } else if (const Antwortzeile* z = antwortzeile(cmd); !z || !(this->*(z->decode))(f, a)) {
            if (!z)
                MeldungFehler(QStringLiteral("Unbekannter Befehl : %1").arg(cmd));
            failRequest();
            return;
        } else {
            emit frameHandled(cmd);
        }
    } catch (...) {
        MeldungInfo(QStringLiteral("Fehler ! CliSocketDataComplete"));
        failRequest();
    }
    // Reached only after a handled reply or an exception. The early returns above leave the wait
    // to the time-out.
    endWait();
}

void ServerLink::handleNotice(const wire::Frame& f)
{
    // The notice text replaces m_serverText. Most kinds only set a flag for timer1Tick, outside
    // any request, and any kind not listed counts as a message for the operator.
    m_serverText = cp1252::decode(f.payload);
    const QString kind = f.header.name;
    if (kind == QLatin1String("AKTU"))
        m_newData = true;
    else if (kind == QLatin1String("USER"))
        m_rightsChanged = true;
    else if (kind == QLatin1String("DATE"))
        m_dateRangeChanged = true;
    else if (kind == QLatin1String("WERT")) {
        // A permit value crossed at another workstation: named, not a box in the way of the entry.
        MeldungInfo(m_serverText);
        emit statusText(m_serverText);
    } else
        m_messageWaiting = true;
    emit noticeReceived(kind);
    emit frameHandled(f.header.command);
}

bool ServerLink::tagDecodieren(const wire::Frame& f, Antwort& a)
{
    const QByteArray& p = f.payload;
    // The checks run in this order: size, checksum over the payload summed as doubles, then the
    // record itself. A record without a date or with a non-numeric number is refused.
    if (p.size() != DayRecord::kSize) {
        MeldungFehler(QStringLiteral("Fehler in der Datensatzgröße !"));
        return false;
    }
    if (!checksumMatches(wire::doubleSum(p), f.header.checksum)) {
        MeldungFehler(QStringLiteral("Echtdaten : Checksumme falsch !"));
        return false;
    }
    bool numOk = false;
    // For day replies, the header's name field carries the record number.
    a.nummer = f.header.name.trimmed().toLongLong(&numOk);
    if (!a.satz.fromBytes(p) || !a.satz.date() || !numOk) {
        MeldungFehler(QStringLiteral("Fehler im Datensatz !"));
        return false;
    }
    return true;
}

bool ServerLink::datenInfoDecodieren(const wire::Frame& f, Antwort& a)
{
    if (f.payload.size() != wire::kDataInfoSize) {
        MeldungFehler(QStringLiteral("Data_Info : Falsche Größe !"));
        return false;
    }
    if (!checksumMatches(wire::byteSum(f.payload), f.header.checksum)) {
        MeldungFehler(QStringLiteral("Data_Info : Checksumme falsch !"));
        return false;
    }
    // Only a payload of the expected size with a matching checksum is decoded.
    a.info = wire::DataInfo::decode(f.payload);
    return true;
}

bool ServerLink::dateiDecodieren(const wire::Frame& f, Antwort& a)
{
    const QString cmd = f.header.command;
    if (!checksumMatches(wire::byteSum(f.payload), f.header.checksum)) {
        MeldungFehler(QStringLiteral("%1 : Checksumme falsch !").arg(cmd));
        return false;
    }
    // The target is the request's a.ziel unless the code fixes it. Settings replies are named by
    // the plant in the reply header, and fixed-file codes by their file.
    QString target = a.ziel;
    if (is(cmd, req::kSettingsRead))
        target = f.header.plant == QLatin1String("@_ANL0") ? QStringLiteral("SERVER.INI")
                                                          : QStringLiteral("LIMITS%1.INI").arg(f.header.plant);
    else if (const char* file = req::fixedFile(cmd))
        target = QLatin1String(file);
    if (target.isEmpty()) {
        MeldungFehler(QStringLiteral("Kein Dateiname für die Antwort %1 !").arg(cmd));
        return false;
    }
    // An empty payload passes as success without writing a file, and DateiHolen then reports it as
    // fehlt.
    if (!writeReceivedFile(target, f.payload))
        return false;
    MeldungZeit(is(cmd, req::kFileRead) ? QStringLiteral("Datei %1 : %2").arg(target, f.header.name)
                                       : QStringLiteral("CliSocketDataComplete: Befehl %1 --> %2").arg(cmd, f.header.name));
    return true;
}

bool ServerLink::ergebnisDecodieren(const wire::Frame& f, Antwort& a)
{
    // A reply named after its request carries the stored record; any other name: none is stored.
    const QString cmd = f.header.command;
    if (f.header.name != cmd)
        return true;
    const bool monat = is(cmd, req::kMonthResultRead);
    // A month read expects kMonthResultSize bytes. The other code routed here, the year
    // statistics, expects kAnnualRecordSize.
    if (f.payload.size() != (monat ? kMonthResultSize : kAnnualRecordSize)) {
        MeldungFehler(monat ? QStringLiteral("Monatsbericht fehlerhaft !") : QStringLiteral("Jahresbericht fehlerhaft !"));
        return false;
    }
    a.daten = f.payload;
    return true;
}

bool ServerLink::verlaufDecodieren(const wire::Frame& f, Antwort& a)
{
    if (!checksumMatches(wire::byteSum(f.payload), f.header.checksum)) {
        MeldungFehler(QStringLiteral("%1 : Checksumme falsch !").arg(f.header.command));
        return false;
    }
    a.daten = f.payload;
    return true;
}

bool ServerLink::einmalwertDecodieren(const wire::Frame& f, Antwort& a)
{
    // The value must parse as a one-time value and match its checksum. Either fault fails the
    // request, and anmeldeRahmen then builds no log-on.
    if (!anmeldung::Challenge::decode(f.payload) || !checksumMatches(wire::byteSum(f.payload), f.header.checksum)) {
        MeldungFehler(QStringLiteral("%1 : Checksumme falsch !").arg(f.header.command));
        return false;
    }
    a.daten = f.payload;
    return true;
}

std::optional<ServerLink::Anmeldung> ServerLink::anmeldeRahmen(const Antwort& challenge, const QString& user,
                                                                const QByteArray& scrambledField)
{
    // A server from before the one-time value does not know "AN": it gets the log-on it knows.
    // Nothing else falls back, so a lost or faulty value is no reason to send the password open.
    if (challenge.abgelehnt)
        return Anmeldung{req::kLogon, scrambledField, user.toUpper()};
    const auto c = anmeldung::Challenge::decode(challenge.daten);
    if (!challenge.gesendet || challenge.fehlgeschlagen || !c)
        return std::nullopt;
    // The user name is upper-cased both in the seal and in the header name.
    return Anmeldung{req::kSealedLogon, anmeldung::seal(*c, user.toUpper(), scrambledField), user.toUpper()};
}

bool ServerLink::anmeldungDecodieren(const wire::Frame& f, Antwort& a)
{
    m_loggedIn = true;
    // Any reply routed here logs the user on. A missing or zero level byte, or one above 4,
    // becomes 4: a byte of 7 gives 4, and a byte of 2 gives 2.
    int level = f.payload.isEmpty() ? 0 : static_cast<unsigned char>(f.payload.at(0));
    if (level == 0 || level > 4)
        level = 4;
    m_level = level;
    a.stufe = level;
    return true;
}

bool ServerLink::ohneDatenDecodieren(const wire::Frame& f, Antwort&)
{
    // An empty payload needs no checksum.
    if (f.payload.isEmpty() || checksumMatches(wire::byteSum(f.payload), f.header.checksum)) {
        MeldungZeit(QStringLiteral("CliSocketDataComplete: Befehl %1 --> %2").arg(f.header.command, f.header.name));
        return true;
    }
    MeldungFehler(QStringLiteral("%1 : Checksumme falsch !").arg(f.header.command));
    return false;
}

bool ServerLink::handleRefusal(const wire::Frame& f, Antwort& a)
{
    const QString cmd = f.header.command;
    // A non-empty refusal payload must match its checksum, except for the log-on and history
    // codes, whose refusals are taken as they come.
    if (!f.payload.isEmpty() && !checksumMatches(wire::byteSum(f.payload), f.header.checksum)
        && !isLogon(cmd) && !is(cmd, req::kHistory)) {
        MeldungFehler(QStringLiteral("%1 : Checksumme falsch !").arg(cmd));
        return false;
    }
    // The header's name field carries the server's reason, and a blank one falls back to a generic
    // text.
    setGrund(f.header.name.trimmed().isEmpty() ? QStringLiteral("Der Server hat die Anfrage abgelehnt.") : f.header.name);
    if (is(cmd, req::kLogon) || is(cmd, req::kSealedLogon)) {
        setLoggedIn(false);
    } else if (is(cmd, req::kHistory) || is(cmd, req::kLogonChallenge)) {
        // A server without history (or one from before the one-time value) refuses the code it
        // does not know; the caller says so in its own words, or logs on the old way.
        MeldungZeit(QStringLiteral("Änderungsverlauf: %1").arg(f.header.name));
    } else if (f.payload.isEmpty()) {
        MeldungFehler(f.header.name);
        // For other codes, an empty refusal payload also marks the request failed, so ergebnis
        // sees both flags.
        a.fehlgeschlagen = true;
    } else if (is(cmd, req::kFileRead)) {
        MeldungZeit(QStringLiteral("Datei %1 : %2").arg(a.ziel, f.header.name));
    } else {
        MeldungZeit(QStringLiteral("CliSocketDataComplete: Befehl %1 --> %2").arg(cmd, f.header.name));
    }
    // A refusal emits frameHandled here, since handleFrame emits it only for accepted replies.
    // handleFrame still ends the wait afterwards.
    emit frameHandled(cmd);
    return true;
}

bool ServerLink::writeReceivedFile(const QString& name, const QByteArray& payload)
{
    const QString fileName = QFileInfo(name).fileName();
    // Writes nothing and still succeeds. Since DateiHolen removed the old copy, the caller sees
    // the file as missing.
    if (payload.isEmpty()) {
        MeldungZeit(QStringLiteral("%1 ist leer oder nicht vorhanden !").arg(fileName));
        return true;
    }
    const QString path = localPath(name);
    if (QFile::exists(path)) {
        // Removed first: should the write fail, no stale copy can pass for the fresh one.
        QFile::remove(path);
        MeldungZeit(QStringLiteral("Datei %1 gelöscht u. neu geschrieben.").arg(fileName));
    }
    // A copy of the server's file: a crash may lose it, the next request fetches it again, so it is
    // not worth a disk sync.
    QString error;
    if (!writeFileWhole(path, payload, error, Sync::Nein)) {
        MeldungFehler(error);
        setGrund(QStringLiteral("Datei %1 konnte nicht geschrieben werden !").arg(fileName));
        return false;
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// Users and rights

Ergebnis<int> ServerLink::anmelden(const QString& user, const QByteArray& scrambledField)
{
    // m_loggedIn is cleared first, so only a reply that reaches anmeldungDecodieren during this
    // call counts as a log-on.
    m_loggedIn = false;
    // The sealed log-on, for a one-time value of the server's (see protocol/anmeldung.h).
    const Antwort challenge = anfrage(req::kLogonChallenge, m_plant, QDate::currentDate());
    const auto l = anmeldeRahmen(challenge, user, scrambledField);
    // Without a usable log-on frame, the challenge's own answer is judged. It is either failed or
    // unsent, so the log-on fails.
    const Antwort a = l ? anfrage(l->code, m_plant, QDate::currentDate(), l->payload, l->name) : challenge;
    Ergebnis<int> e = ergebnis<int>(a, QDate::currentDate());
    if (!e.ok || !m_loggedIn) {
        // An answer that logs nobody on is a refusal; no answer at all is not.
        e.abgelehnt = e.abgelehnt || (e.ok && !m_loggedIn);
        e.ok = false;
        return e;
    }
    e.wert = a.stufe;
    m_user = user;
    // After a password change only the new password is valid for a later silent log-on.
    const qsizetype sep = scrambledField.indexOf(rechte::kNewPasswordSeparator);
    // Everything after the first separator is kept: for a field "old<sep>new" only "new" is
    // stored.
    m_relogonPassword = sep >= 0 ? scrambledField.mid(sep + 1) : scrambledField;
    m_relogonDue = false;
    return e;
}

std::optional<int> ServerLink::sendeAnmeldung(const QString& userUpper, const QByteArray& passwordField)
{
    const Ergebnis<int> e = anmelden(userUpper, passwordField);
    if (!e.ok)
        return std::nullopt;
    return e.wert;
}

// Returns -1 when the transfer fails, 1 when the rights file is missing or unreadable (every level
// then set to 1), and 0 when the rights were read.
int ServerLink::Rechte_senden()
{
    try {
        MeldungInfo(QStringLiteral("TCP-Headergröße : %1").arg(WireHeader::kSize));
        // Cleared before the fetch, so a rights notice that arrives during it sets the flag again
        // for the next tick.
        m_rightsChanged = false;
        const Dateiergebnis datei = DateiHolen(QStringLiteral("RECHTE.VMR"), QStringLiteral("@_ANL0"));
        if (!datei.ok && !datei.fehlt) {
            MeldungZeit(QStringLiteral("Benutzer-Rechte konnten nicht übertragen werden !"));
            return -1;
        }
        if (datei.fehlt) {
            if (m_prompt)
                m_prompt->message(QStringLiteral("Benutzer-Rechte wurden nicht gefunden !\r\nNur der Systemverwalter hat Vollzugriff."));
            rights.setAllLevels(1);
            return 1;
        }
        MeldungInfo(QStringLiteral("Benutzer-Rechte :"));
        const rechte::ReadResult r = rechte::readFile(datei.wert, rights);
        if (!r.ok) {
            MeldungZeit(QStringLiteral("Datei >RECHTE.VMR< ist fehlerhaft !"));
            if (m_prompt)
                m_prompt->message(QStringLiteral("Benutzer-Rechte sind fehlerhaft !\r\nNur der Systemverwalter hat Vollzugriff."));
            rights.setAllLevels(1);
            return 1;
        }
        // Only the smaller of r.records and kEntries entries are logged, and unnamed ones are
        // skipped.
        for (int n = 1; n <= r.records && n <= rechte::kEntries; ++n) {
            const auto& e = rights.entries[n - 1];
            if (!e.name.isEmpty())
                MeldungInfo(QStringLiteral("%1 : %2 = %3").arg(n).arg(e.name).arg(int(e.level)));
        }
        return 0;
    } catch (...) {
        MeldungInfo(QStringLiteral("Fehler ! Rechte_senden"));
        return -1;
    }
}

// ---------------------------------------------------------------------------------------------
// Lifecycle

QString ServerLink::serverProgram() const
{
    const QString p = m_settings.serverpfad.trimmed();
    // A Windows path from an old settings file means nothing here.
    const bool windowsPath = p.contains(QLatin1Char('\\')) || (p.size() >= 2 && p.at(1) == QLatin1Char(':'));
    if (p.isEmpty() || windowsPath)
        return settings::defaultServerPath();
    return p;
}

void ServerLink::Startserver(int mode)
{
    try {
        // Only a server on this machine is started. Mode 2 starts it even while the port lock is
        // held; any other mode starts it only when the lock is free.
        if (!m_settings.isLocal())
            return;
        const bool running = serverlock::isHeld(static_cast<quint16>(m_settings.port));
        if (!running || mode == 2)
            StartDirect();
    } catch (...) {
        MeldungInfo(QStringLiteral("Fehler ! Startserver"));
    }
}

void ServerLink::StartDirect()
{
    try {
        const QString path = serverProgram();
        if (!QFileInfo(path).isFile()) {
            MeldungZeit(QStringLiteral("Programm %1 wurde nicht gefunden !").arg(path));
            return;
        }
        QDir().mkpath(m_settings.serverdaten);
        QProcess proc;
        proc.setProgram(path);
        // The server gets the data folder and the port from the settings. The folder is created
        // first, in case it does not exist yet.
        proc.setArguments({QStringLiteral("serve"), QStringLiteral("--data"), m_settings.serverdaten,
                           QStringLiteral("--port"), QString::number(m_settings.port)});
        if (!proc.startDetached()) {
            if (m_prompt)
                m_prompt->message(QStringLiteral("Fehler %1 !").arg(static_cast<int>(proc.error())), QString(),
                                  Prompt::Icon::Critical);
            return;
        }
        // Ready as soon as the port accepts, at most five seconds.
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 5000) {
            QTcpSocket probe;
            probe.connectToHost(m_settings.server, static_cast<quint16>(m_settings.port));
            if (probe.waitForConnected(250)) {
                probe.abort();
                return;
            }
            probe.abort();
            // A refused connect on this machine answers at once; polling finely costs nothing
            // and the first window is not kept waiting for the rest of a long pause.
            QThread::msleep(5);
        }
    } catch (...) {
        MeldungInfo(QStringLiteral("Fehler ! StartDirect"));
    }
}

int ServerLink::Verbindungsaufbau()
{
    // Mode 1 is the start-up mode: it may ask the operator for new settings and ends the program
    // on failure.
    Startserver(1);
    MeldungInfo(QStringLiteral("Server gestartet."));
    MeldungInfo(QStringLiteral("Mit dem Server verbinden..."));
    const int r = ConnectToServer(1);
    if (r == 0)
        MeldungInfo(QStringLiteral("Verbunden."));
    return r;
}

int ServerLink::ConnectToServer(int mode)
{
    try {
        // Each connection starts at today's date and at plant @_ANL0, whatever plant was chosen
        // before.
        m_currentDay = QDate::currentDate();
        m_plant = QStringLiteral("@_ANL0");
        bool haveIni = false;
        int rightsResult = -1;
        for (bool again = true; again;) {
            again = false;
            // Up to three fetches of the settings list. Only a network failure starts the local
            // server again (mode 2) before the next try; a missing or refused list just goes on to
            // the next attempt.
            for (int attempt = 1; attempt <= 3 && !haveIni; ++attempt) {
                const Dateiergebnis ini = DateiHolen(Dateiart::Serverliste, {}, QStringLiteral("@_ANL0"));
                if (!ini.ok && !ini.fehlt && !ini.abgelehnt) {
                    if (attempt == 1 && mode == 1 && m_prompt)
                        m_prompt->message(QStringLiteral("Server antwortet nicht ! Evtl. Netzwerkeinstellungen prüfen.  2. Versuch..."));
                    Startserver(2);
                }
                haveIni = ini.ok;
            }
            rightsResult = haveIni ? Rechte_senden() : -1;
            // A wrong address or port in TAROLOG.INI would otherwise end every later start
            // as well, and only editing the file by hand would bring the program back.
            if ((!haveIni || rightsResult < 0) && mode == 1 && Servereinstellungen_aendern()) {
                // Reset so that the attempts run again against the new address.
                haveIni = false;
                again = true;
            }
        }
        // In mode 1, a failure removes the $aktiv marker and asks the application to quit. Other
        // modes only tell the operator.
        if (!haveIni || rightsResult < 0) {
            if (mode == 1) {
                if (m_prompt)
                    m_prompt->message(QStringLiteral("Das Programm wird jetzt beendet."));
                QFile::remove(localPath(QStringLiteral("$aktiv")));
                emit quitRequested();
            } else if (m_prompt) {
                m_prompt->message(QStringLiteral("Die Verbindung zum Server konnte nicht aufgebaut werden !"));
            }
            return -1;
        }
        return 0;
    } catch (...) {
        MeldungInfo(QStringLiteral("Fehler ! ConnectToServer"));
        return -1;
    }
}

// Repeats the question until a whole number between minimum and maximum comes back or the operator
// cancels. A rejected answer is offered again as the next proposal, so " 80x" reappears for
// correction after the error box.
std::optional<int> ServerLink::askWholeNumber(const QString& question, int proposal, int minimum, int maximum)
{
    if (!m_prompt)
        return std::nullopt;
    QString text = QString::number(proposal);
    for (;;) {
        const std::optional<QString> answer = m_prompt->inputText(question, text);
        if (!answer)
            return std::nullopt;
        bool ok = false;
        const int v = answer->trimmed().toInt(&ok);
        // The ranges in the questions are advice; only values the link cannot work with are refused.
        if (ok && v >= minimum && v <= maximum)
            return v;
        m_prompt->message(QStringLiteral("Fehlerhafte Eingabe !"));
        text = *answer;
    }
}

void ServerLink::einstellungenBearbeitet(const TcpIpSettings& values)
{
    // Records values to be saved. m_settings, which the running link uses, is left unchanged here.
    m_edited = values;
    m_haveEdited = true;
    emit settingsEdited(m_edited);
}

bool ServerLink::Servereinstellungen_aendern()
{
    // The proposals are the default settings, not the current ones. A cancel at any question
    // returns false and leaves the settings untouched.
    if (!m_prompt || !m_prompt->question(QStringLiteral("Servereinstellungen ändern ?")))
        return false;
    // Proposed: the server on this machine, the usual case of a workstation.
    const TcpIpSettings standard;
    const std::optional<QString> address =
        m_prompt->inputText(QStringLiteral("IP-Adresse des Servers"), standard.server, QStringLiteral("Servereinstellungen"));
    if (!address || address->trimmed().isEmpty())
        return false;
    const auto port = askWholeNumber(helpers::inputQuestion(helpers::InputKind::Port), standard.port, kMinPort, kMaxPort);
    if (!port)
        return false;
    // The old connection is closed quietly so that the next attempt connects to the new address.
    close();
    m_settings.server = address->trimmed();
    m_settings.port = *port;
    // The edit set comes from bearbeiteteEinstellungen, and only its address and port are
    // replaced.
    TcpIpSettings edited = bearbeiteteEinstellungen();
    edited.server = m_settings.server;
    edited.port = m_settings.port;
    einstellungenBearbeitet(edited);
    // A local server that is not running is started by the attempts' own fallback.
    MeldungZeit(QStringLiteral("Neuer Versuch mit dem Server %1, Port %2.").arg(m_settings.server).arg(m_settings.port));
    return true;
}

bool ServerLink::Aktualisiere_DATA()
{
    try {
        m_dateRangeChanged = false;
        const Ergebnis<wire::DataInfo> info = datenInfoLesen();
        // A refusal brings no Data_Info; the previous range would be taken for this plant's.
        if (!info.ok) {
            if (m_prompt)
                m_prompt->message(QStringLiteral("Netzwerkfehler !"));
            return false;
        }
        // Day numbers from the server become dates. An invalid one leaves that end unknown, and
        // anfrage then refuses every date-checked request.
        m_firstDay = wire::DataInfo::fromDayNumber(info.wert.firstDay);
        m_lastDay = wire::DataInfo::fromDayNumber(info.wert.lastDay);
        m_recordCount = info.wert.count;
        // One record per day is expected. First to last counts inclusively, so the 1st to the 10th
        // gives 10 and needs a count of 10; an unknown end gives -1.
        const qint64 span = (m_firstDay.isValid() && m_lastDay.isValid()) ? m_firstDay.daysTo(m_lastDay) + 1 : -1;
        if (span != m_recordCount && m_prompt)
            m_prompt->message(QStringLiteral("Satzzahl passt nicht zum Datum !"));
        return true;
    } catch (...) {
        MeldungInfo(QStringLiteral("Fehler ! Aktualisiere_DATA"));
        return false;
    }
}

QStringList ServerLink::Anlagen_eintragen()
{
    m_plants.clear();
    try {
        const IniFile ini(localPath(QStringLiteral("SERVER.INI")));
        // Reads Anlage1, Anlage2 and so on from section Multi and stops at the first missing key,
        // so a gap hides every later plant. At most kMaxPlants are read.
        for (int n = 1; n <= kMaxPlants; ++n) {
            const QString key = QStringLiteral("Anlage%1").arg(n);
            if (!ini.hasKey(QStringLiteral("Multi"), key))
                break;
            m_plants.append(ini.readString(QStringLiteral("Multi"), key));
        }
        if (m_plants.isEmpty() && m_prompt)
            m_prompt->message(QStringLiteral("Fehler : Basisanlage ist nicht eingetragen !"));
    } catch (...) {
        MeldungInfo(QStringLiteral("Fehler ! Anlagen_eintragen"));
    }
    return m_plants;
}

bool ServerLink::LimitsSenden()
{
    emit statusText(QStringLiteral("Einstellungen werden gesichert."));
    // A plant the server holds no settings for has no local copy either: nothing to save.
    if (!QFile::exists(localPath(settings::kLimitsIni))) {
        MeldungZeit(QStringLiteral("Datei wurde nicht gefunden !"));
        return true;
    }
    const Dateiergebnis e = ArbeitsdateiSenden(settings::kLimitsIni);
    if (!e.ok) {
        MeldungZeit(QStringLiteral("Fehler ! LIMITS.INI wurde nicht gesichert."));
        if (!m_quickStop && m_prompt)
            m_prompt->message(QStringLiteral("Fehler ! LIMITS.INI wurde nicht gesichert."));
        return false;
    }
    return true;
}

void ServerLink::Anlage_wechseln(int index)
{
    try {
        // The index is zero-based and the plant names count from 1, so index 0 selects @_ANL1.
        m_plant = QStringLiteral("@_ANL%1").arg(index + 1);
        // m_initialised stays false during the reload, so settings edits made meanwhile show no
        // restart notice.
        m_initialised = false;
        if (reloadCatalogue) {
            const int status = reloadCatalogue();
            if (status > 0 && m_prompt)
                m_prompt->message(QStringLiteral("Fehler bei Initialisierung !  Status=%1").arg(status));
        }
        Aktualisiere_DATA();
        m_initialised = true;
        if (afterPlantSwitch)
            afterPlantSwitch();
    } catch (...) {
        MeldungInfo(QStringLiteral("Fehler ! Anlage_wechseln"));
    }
}

void ServerLink::timer1Tick()
{
    // A follow-up waits for the running request: the flags stay set and the next tick acts.
    if (m_inTimer1 || m_busy)
        return;
    // m_inTimer1 guards against re-entry, since work below can run a nested event loop in which
    // the next tick fires.
    m_inTimer1 = true;
    try {
        if (m_messageWaiting) {
            m_messageWaiting = false;
            if (m_prompt)
                m_prompt->message(QStringLiteral("Nachricht vom Server : ") + m_serverText);
        }
        // m_newData stays set while canRefreshDay says no, so the refresh is only put off until a
        // later tick.
        if (m_newData && canRefreshDay && canRefreshDay()) {
            m_newData = false;
            MeldungZeit(QStringLiteral("Neue ONDAX-Daten wurden abgerufen."));
            if (m_prompt)
                m_prompt->message(QStringLiteral("Neue ONDAX-Daten wurden abgerufen."));
            if (refreshDay)
                refreshDay();
        }
        if (m_rightsChanged)
            Rechte_senden();
        if (m_dateRangeChanged)
            Aktualisiere_DATA();
    } catch (...) {
        MeldungInfo(QStringLiteral("Fehler ! Timer1Timer"));
    }
    m_inTimer1 = false;
}
