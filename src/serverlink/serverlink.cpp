#include "serverlink/serverlink.h"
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
#include <QSaveFile>
#include <QTcpSocket>
#include <QThread>

#include <cmath>

namespace {

using wire::checksumMatches;

bool isFileReply(const QString& cmd)
{
    return cmd.startsWith(QLatin1Char('C')) || cmd == QLatin1String("RB") || cmd == QLatin1String("RX");
}

// Replies that copy a record into the working state or write under the current transfer file
// name. Such a reply is taken only from the request that asked for it: a stray one must neither
// overwrite the day the operator is looking at nor land under another file's name.
bool answersOnlyItsRequest(const QString& cmd)
{
    static const QStringList k{QStringLiteral("DR"), QStringLiteral("HR"), QStringLiteral("DI"),
                               QStringLiteral("PP"), QStringLiteral("RM"), QStringLiteral("RJ"),
                               QStringLiteral("CX"), QStringLiteral("RX"), QStringLiteral("RB"),
                               QString::fromLatin1(wire::kHistoryCommand)};
    return k.contains(cmd);
}

// Socket errors as the operator's support staff know them from the Windows workstations.
int connectErrorCode(QAbstractSocket::SocketError e)
{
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

ServerLink::ServerLink(QObject* parent)
    : QObject(parent)
{
    monthResult = QByteArray(kMonthResultSize, '\0');
    annualRecord = QByteArray(kAnnualRecordSize, '\0');
    m_socket = new QTcpSocket(this);
    connect(m_socket, &QTcpSocket::readyRead, this, &ServerLink::onReadyRead);
    connect(m_socket, &QTcpSocket::connected, this, &ServerLink::onConnected);
    connect(m_socket, &QTcpSocket::disconnected, this, &ServerLink::onDisconnected);
    connect(m_socket, &QTcpSocket::errorOccurred, this, &ServerLink::onSocketError);
    m_netTimer.setInterval(m_tickMs);
    connect(&m_netTimer, &QTimer::timeout, this, &ServerLink::netTimerTick);
    m_timer1.setInterval(1000);
    connect(&m_timer1, &QTimer::timeout, this, &ServerLink::timer1Tick);
    m_timer1.start();
}

ServerLink::~ServerLink()
{
    m_netTimer.stop();
    m_timer1.stop();
    if (m_loop)
        m_loop->quit();
    m_socket->disconnect(this);
    m_socket->abort();
}

void ServerLink::setSettings(const TcpIpSettings& s)
{
    m_settings = s;
    emit barNetRangeChanged(m_settings.timeoutSeconds);
}

void ServerLink::setTickInterval(int ms)
{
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
    m_loggedIn = on;
    if (!on)
        m_relogonDue = false;
}

// ---------------------------------------------------------------------------------------------
// Requests

bool ServerLink::buildPayload(const QString& cmd, QByteArray& payload, QString& name, bool& abort)
{
    abort = false;
    if ((cmd == QLatin1String("WX") || cmd == QLatin1String("WB")) && m_outgoing) {
        name = QFileInfo(m_transferFile).fileName();
        MeldungInfo(QStringLiteral("%1 Bytes.").arg(m_outgoing->size()));
        payload = *m_outgoing;
    } else if (cmd == QLatin1String("WX") || cmd == QLatin1String("WB")) {
        const QString path = localPath(m_transferFile);
        // The server gets a plain file name, never a local directory.
        name = QFileInfo(m_transferFile).fileName();
        MeldungZeit(QStringLiteral("Schreiben :") + path);
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly)) {
            MeldungZeit(QStringLiteral("Datei wurde nicht gefunden !"));
            setGrund(QStringLiteral("Datei %1 wurde nicht gefunden !").arg(name));
            abort = true;
            return true;
        }
        MeldungInfo(QStringLiteral("%1 Bytes.").arg(f.size()));
        payload = f.readAll();
        if (f.error() != QFileDevice::NoError || payload.size() != f.size()) {
            MeldungZeit(QStringLiteral("Stream : Fehler beim Lesen ! Datei wurde nicht gesendet."));
            setGrund(QStringLiteral("Datei %1 konnte nicht gelesen werden !").arg(name));
            abort = true;
            return true;
        }
    } else if (cmd == QLatin1String("CX") || cmd == QLatin1String(wire::kDeleteSelectionCommand)) {
        name = QFileInfo(m_transferFile).fileName();
    } else if (cmd == QLatin1String(wire::kRenameSelectionCommand)) {
        name = QFileInfo(m_transferFile).fileName();
        payload = cp1252::encode(m_renameTarget);
        if (cp1252::encode(m_renameTarget).size() > WireHeader::kCapName) {
            MeldungFehler(QStringLiteral("Dateiname %1 ist für die Übertragung zu lang !").arg(m_renameTarget));
            setGrund(QStringLiteral("Dateiname %1 ist für die Übertragung zu lang !").arg(m_renameTarget));
            m_requestFailed = true;
            abort = true;
            return true;
        }
    } else if (cmd == QLatin1String(wire::kHistoryCommand)) {
        name = m_historyQuery;
    } else if (cmd == QLatin1String("PP")) {
        name = m_ppUser.toUpper();
        payload = m_ppField;
    } else if (cmd == QLatin1String("DW") || cmd == QLatin1String("DZ")) {
        payload = currentRecord.toBytes();
    } else if (cmd == QLatin1String("WM")) {
        payload = monthResult;
    } else if (cmd == QLatin1String("WJ")) {
        payload = annualRecord;
    }
    // The header's name field holds 40 characters: a longer name would reach the server cut
    // and a file be stored or read under another name than the one asked for.
    if (cp1252::encode(name).size() > WireHeader::kCapName && cmd != QLatin1String("PP")) {
        MeldungFehler(QStringLiteral("Dateiname %1 ist für die Übertragung zu lang !").arg(name));
        setGrund(QStringLiteral("Dateiname %1 ist für die Übertragung zu lang !").arg(name));
        m_requestFailed = true;
        abort = true;
        return true;
    }
    if (payload.size() > wire::kMaxRequestPayload) {
        setGrund(QStringLiteral("%1 ist für die Übertragung zu groß (%2 Bytes, höchstens %3 Bytes) !")
                     .arg(name.isEmpty() ? cmd : name)
                     .arg(payload.size())
                     .arg(wire::kMaxRequestPayload));
        return false;
    }
    return true;
}

bool ServerLink::AuswahlLoeschen(const QString& file)
{
    m_transferFile = file;
    return ServerBefehl(QString::fromLatin1(wire::kDeleteSelectionCommand), m_plant, m_currentDay);
}

bool ServerLink::AuswahlUmbenennen(const QString& file, const QString& newFile)
{
    m_transferFile = file;
    m_renameTarget = newFile;
    return ServerBefehl(QString::fromLatin1(wire::kRenameSelectionCommand), m_plant, m_currentDay);
}

bool ServerLink::ServerBefehl(const QString& command, const QString& plant, const QDate& date)
{
    if (m_busy) {
        // One frame buffer, one outstanding request: a nested request cannot be served. The
        // running request's outcome must stay untouched, so its flag is left alone.
        MeldungZeit(QStringLiteral("Anfrage %1 abgewiesen: eine andere Anfrage läuft noch.").arg(command));
        return false;
    }
    m_requestFailed = false;
    m_lastRefused = false;
    m_sent = false;
    m_grund.clear();
    m_ausserhalb = false;
    try {
        const QDate day = date.isValid() ? date : QDate::currentDate();
        static const QStringList exempt{QStringLiteral("CA"), QStringLiteral("DI"), QStringLiteral("PP"),
                                        QStringLiteral("RJ"), QStringLiteral("CX"), QStringLiteral("WX"),
                                        QString::fromLatin1(wire::kDeleteSelectionCommand),
                                        QString::fromLatin1(wire::kRenameSelectionCommand)};
        if (plant != QLatin1String("@_ANL0") && !exempt.contains(command)) {
            // Month and year requests name their period by its first day. A logbook that starts
            // within the period still has days there: judged by that one day, its first month
            // would never be read and a result stored for it would silently not be sent.
            QDate from = day, to = day;
            if (command == QLatin1String("RX") || command == QLatin1String("RM") || command == QLatin1String("WM")
                || command == QLatin1String("RB")) {
                from = QDate(day.year(), day.month(), 1);
                to = from.addMonths(1).addDays(-1);
            } else if (command == QLatin1String("WJ")) {
                from = QDate(day.year(), 1, 1);
                to = QDate(day.year(), 12, 31);
            }
            if (!(m_firstDay.isValid() && m_lastDay.isValid() && from <= m_lastDay && m_firstDay <= to)) {
                setGrund(QStringLiteral("Der %1 liegt außerhalb des Tagebuchs.").arg(wire::formatDate(from)));
                m_ausserhalb = true;
                return true;
            }
        }
        if (command == QLatin1String("WX"))
            MeldungInfo(QStringLiteral("Datei im VAZADUVIZOZID speichern: ") + m_transferFile);

        QByteArray payload;
        QString name;
        bool abort = false;
        if (!buildPayload(command, payload, name, abort)) {
            MeldungInfo(QStringLiteral("Fehler ! ServerBefehl"));
            m_requestFailed = true;
            return false;
        }
        if (abort)
            return !m_requestFailed;

        const QByteArray frame = wire::buildRequest(command, plant, day, payload, name);
        m_busy = true;
        emit busyChanged(true);
        SendMyData(frame, command);
        m_busy = false;
        emit busyChanged(false);
    } catch (...) {
        MeldungInfo(QStringLiteral("Fehler ! ServerBefehl"));
        m_requestFailed = true;
        if (m_busy) {
            m_busy = false;
            emit busyChanged(false);
        }
    }
    return !m_requestFailed;
}

void ServerLink::SendMyData(const QByteArray& frame, const QString& command)
{
    try {
        if (frame.size() <= WireHeader::kSize - 1)
            return;
        if (!ensureConnected())
            return;
        if (command == QLatin1String("PP"))
            m_relogonDue = false; // the operator logs on himself
        relogonIfNeeded();
        m_requestFailed = false;
        m_grund.clear();
        exchange(frame, command);
    } catch (...) {
        MeldungInfo(QStringLiteral("Fehler ! SendMyData"));
        m_requestFailed = true;
    }
}

bool ServerLink::ensureConnected()
{
    if (m_socket->state() == QAbstractSocket::ConnectedState)
        return true;
    if (QCoreApplication::closingDown())
        return false;
    if (m_socket->state() != QAbstractSocket::UnconnectedState)
        m_socket->abort();
    m_decoder.reset();

    QEventLoop loop;
    QTimer guard;
    guard.setSingleShot(true);
    connect(m_socket, &QTcpSocket::connected, &loop, &QEventLoop::quit);
    connect(m_socket, &QTcpSocket::errorOccurred, &loop, &QEventLoop::quit);
    connect(&guard, &QTimer::timeout, &loop, &QEventLoop::quit);
    m_connecting = true;
    m_socket->connectToHost(m_settings.server, static_cast<quint16>(m_settings.port));
    // A host that never answers must not hang the workstation beyond the reply time-out.
    guard.start(std::max(1, m_settings.timeoutSeconds) * m_tickMs);
    if (m_socket->state() != QAbstractSocket::ConnectedState && m_socket->state() != QAbstractSocket::UnconnectedState)
        loop.exec();
    const bool timedOut = m_socket->state() != QAbstractSocket::ConnectedState
                          && m_socket->state() != QAbstractSocket::UnconnectedState;
    if (timedOut) {
        m_socket->abort();
        m_connecting = false;
        CliSocketSessionConnected(connectErrorCode(QAbstractSocket::SocketTimeoutError));
        return false;
    }
    m_connecting = false;
    if (m_socket->state() != QAbstractSocket::ConnectedState) {
        m_requestFailed = true;
        return false;
    }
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
    m_relogonDue = false;
    m_relogging = true;
    const QByteArray frame = wire::buildRequest(QStringLiteral("PP"), m_plant, QDate::currentDate(),
                                                m_relogonPassword, m_user.toUpper());
    exchange(frame, QStringLiteral("PP"));
    m_relogging = false;
    MeldungZeit(m_loggedIn ? QStringLiteral("Benutzer %1 wieder angemeldet.").arg(m_user)
                           : QStringLiteral("Benutzer %1 konnte nicht wieder angemeldet werden.").arg(m_user));
}

bool ServerLink::exchange(const QByteArray& frame, const QString& command)
{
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
    m_lastRefused = false;
    m_sent = true;
    m_socket->write(frame);
    // Out now rather than on the next pass of the event loop: one wake-up less per request.
    m_socket->flush();
    QEventLoop loop;
    m_loop = &loop;
    if (m_awaiting)
        loop.exec();
    m_loop = nullptr;
    m_pending.clear();
    return !m_requestFailed;
}

void ServerLink::endWait()
{
    m_awaiting = false;
    m_netTimer.stop();
    m_ticks = 0;
    emit barNetChanged(0);
    if (m_loop)
        m_loop->quit();
}

void ServerLink::failRequest() { m_requestFailed = true; }

void ServerLink::setGrund(const QString& text)
{
    if (m_grund.isEmpty())
        m_grund = text;
}

// ---------------------------------------------------------------------------------------------
// Files

namespace {

const QString kAndereAnfrage = QStringLiteral("Eine andere Anfrage an den Server läuft noch.");

QString holBefehl(Dateiart art)
{
    switch (art) {
    case Dateiart::Benannt: return QStringLiteral("CX");
    case Dateiart::Monatsdaten: return QStringLiteral("RX");
    case Dateiart::Bemerkungen: return QStringLiteral("RB");
    case Dateiart::Serverliste: return QStringLiteral("CA");
    case Dateiart::Parameternamen: return QStringLiteral("CN");
    case Dateiart::Parametergruppen: return QStringLiteral("CG");
    case Dateiart::Jahresspalten: return QStringLiteral("CJ");
    case Dateiart::Berichtsauswahlen: return QStringLiteral("C1");
    case Dateiart::Grafikauswahlen: return QStringLiteral("C2");
    }
    return {};
}

} // namespace

QString ServerLink::zielname(Dateiart art, const QString& name, const QString& anlage)
{
    switch (art) {
    case Dateiart::Serverliste:
        return anlage == QLatin1String("@_ANL0") ? QStringLiteral("SERVER.INI") : QStringLiteral("LIMITS%1.INI").arg(anlage);
    case Dateiart::Parameternamen: return QStringLiteral("XNAM32.VMR");
    case Dateiart::Parametergruppen: return QStringLiteral("XGRUP.VMR");
    case Dateiart::Jahresspalten: return QStringLiteral("JPARM32.VMR");
    case Dateiart::Berichtsauswahlen: return QStringLiteral("CxP.TXT");
    case Dateiart::Grafikauswahlen: return QStringLiteral("CxG.TXT");
    case Dateiart::Benannt:
    case Dateiart::Monatsdaten:
    case Dateiart::Bemerkungen: break;
    }
    return QFileInfo(name).fileName();
}

Dateiergebnis ServerLink::dateiFehler(const QDate& tag) const
{
    Dateiergebnis e;
    e.abgelehnt = m_sent && m_lastRefused;
    if (!m_grund.isEmpty())
        e.grund = m_grund;
    else if (e.abgelehnt)
        e.grund = QStringLiteral("Der Server hat die Anfrage abgelehnt.");
    else if (!m_sent && !m_requestFailed)
        e.grund = QStringLiteral("Die Anfrage für den %1 wurde nicht gesendet.").arg(wire::formatDate(tag));
    else
        e.grund = QStringLiteral("Netzwerkfehler ! Die Übertragung ist fehlgeschlagen.");
    return e;
}

Dateiergebnis ServerLink::DateiHolen(Dateiart art, const QString& name, const QString& anlage, const QDate& tag)
{
    const QString plant = anlage.isEmpty() ? m_plant : anlage;
    const QDate day = tag.isValid() ? tag : m_currentDay;
    const QString ziel = zielname(art, name, plant);
    Dateiergebnis e;
    if (m_busy) {
        e.grund = kAndereAnfrage;
        return e;
    }
    if (ziel.isEmpty()) {
        e.grund = QStringLiteral("Kein Dateiname angegeben.");
        return e;
    }
    QFile::remove(localPath(ziel));
    m_transferFile = ziel;
    ServerBefehl(holBefehl(art), plant, day);
    if (m_ausserhalb) {
        // Nothing is kept for a period the logbook does not cover.
        e.fehlt = true;
        e.grund = m_grund;
        return e;
    }
    if (!m_sent || m_requestFailed || m_lastRefused)
        return dateiFehler(day);
    QFile f(localPath(ziel));
    if (!f.open(QIODevice::ReadOnly)) {
        e.fehlt = true;
        e.grund = QStringLiteral("Die Datei %1 ist auf dem Server nicht vorhanden.").arg(ziel);
        return e;
    }
    e.inhalt = f.readAll();
    if (f.error() != QFileDevice::NoError) {
        e.inhalt.clear();
        e.grund = QStringLiteral("Datei %1 konnte nicht gelesen werden !").arg(ziel);
        return e;
    }
    e.ok = true;
    return e;
}

Dateiergebnis ServerLink::DateiSenden(const QString& name, const QByteArray& inhalt, const QString& anlage,
                                      const QDate& tag, Dateiart art)
{
    m_outgoing = inhalt;
    Dateiergebnis e = ArbeitsdateiSenden(name, anlage, tag, art);
    m_outgoing.reset();
    return e;
}

Dateiergebnis ServerLink::ArbeitsdateiSenden(const QString& name, const QString& anlage, const QDate& tag, Dateiart art)
{
    const QString plant = anlage.isEmpty() ? m_plant : anlage;
    const QDate day = tag.isValid() ? tag : m_currentDay;
    Dateiergebnis e;
    if (art != Dateiart::Benannt && art != Dateiart::Bemerkungen) {
        e.grund = QStringLiteral("Diese Datei kann nicht zum Server gesendet werden.");
        return e;
    }
    if (m_busy) {
        e.grund = kAndereAnfrage;
        return e;
    }
    if (QFileInfo(name).fileName().isEmpty()) {
        e.grund = QStringLiteral("Kein Dateiname angegeben.");
        return e;
    }
    m_transferFile = name;
    ServerBefehl(art == Dateiart::Bemerkungen ? QStringLiteral("WB") : QStringLiteral("WX"), plant, day);
    // Only the server's "OK" is a save: a file not sent, a refusal or a lost reply are none.
    if (!m_sent || m_requestFailed || m_lastRefused)
        return dateiFehler(day);
    e.ok = true;
    return e;
}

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
                m_quietClose = true;
                m_socket->abort();
                m_quietClose = false;
            }
        } else {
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
    if (m_connecting)
        CliSocketSessionConnected(0);
}

void ServerLink::onSocketError()
{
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
        m_lastConnectError = code;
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
        emit barNetRangeChanged(m_settings.timeoutSeconds);
    } catch (...) {
        MeldungInfo(QStringLiteral("Fehler ! CliSocketSessionConnected"));
    }
}

void ServerLink::onDisconnected()
{
    const bool wasWaiting = m_awaiting;
    m_decoder.reset();
    if (m_loggedIn)
        m_relogonDue = true;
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
        while (m_socket->bytesAvailable() > 0) {
            const QByteArray chunk = m_socket->read(wire::kChunk);
            if (chunk.isEmpty())
                break;
            for (const auto& ev : m_decoder.feed(chunk)) {
                switch (ev.kind) {
                case wire::FrameDecoder::Event::BadHeader:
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

void ServerLink::handleFrame(const wire::Frame& f)
{
    const QString cmd = f.header.command;
    const bool forPending = m_awaiting && cmd == m_pending;
    try {
        if (cmd == QLatin1String(req::kNotice)) {
            // A notice never answers the request that waits; only its own reply ends the wait.
            m_serverText = cp1252::decode(f.payload);
            const QString kind = f.header.name;
            if (kind == QLatin1String("AKTU"))
                newDataFlag = true;
            else if (kind == QLatin1String("USER"))
                rightsChangedFlag = true;
            else if (kind == QLatin1String("DATE"))
                dateRangeChangedFlag = true;
            else
                messageWaitingFlag = true;
            emit frameHandled(cmd);
            return;
        }
        if (!forPending && answersOnlyItsRequest(cmd)) {
            MeldungZeit(QStringLiteral("Antwort %1 ohne Anfrage verworfen.").arg(cmd));
            return;
        }
        if (forPending) {
            m_lastStatus = f.header.status;
            m_lastRefused = f.header.status != QLatin1String("OK");
        }
        if (f.header.status != QLatin1String("OK")) {
            handleRefusal(f);
            return;
        }
        const QByteArray& p = f.payload;
        if (cmd == QLatin1String(req::kDayRead) || cmd == QLatin1String(req::kPreviousDayRead)) {
            if (p.size() != DayRecord::kSize) {
                MeldungFehler(QStringLiteral("Fehler in der Datensatzgröße !"));
                failRequest();
                return;
            }
            if (!checksumMatches(wire::doubleSum(p), f.header.checksum)) {
                MeldungFehler(QStringLiteral("Echtdaten : Checksumme falsch !"));
                failRequest();
                return;
            }
            DayRecord rec;
            bool numOk = false;
            const qint64 number = f.header.name.trimmed().toLongLong(&numOk);
            if (!rec.fromBytes(p) || !rec.date() || !numOk) {
                MeldungFehler(QStringLiteral("Fehler im Datensatz !"));
                failRequest();
                return;
            }
            if (cmd == QLatin1String(req::kDayRead)) {
                currentRecord = rec;
                recordNumber = number;
                if (number == 0)
                    previousRecord.clear();
            } else {
                previousRecord = rec;
            }
        } else if (cmd == QLatin1String(req::kDataInfo)) {
            if (p.size() != wire::kDataInfoSize) {
                MeldungFehler(QStringLiteral("Data_Info : Falsche Größe !"));
                failRequest();
                return;
            }
            if (!checksumMatches(wire::byteSum(p), f.header.checksum)) {
                MeldungFehler(QStringLiteral("Data_Info : Checksumme falsch !"));
                failRequest();
                return;
            }
            dataInfo = wire::DataInfo::decode(p);
        } else if (isFileReply(cmd)) {
            if (!checksumMatches(wire::byteSum(p), f.header.checksum)) {
                MeldungFehler(QStringLiteral("%1 : Checksumme falsch !").arg(cmd));
                failRequest();
                return;
            }
            QString target;
            if (cmd == QLatin1String(req::kSettingsRead))
                target = f.header.plant == QLatin1String("@_ANL0") ? QStringLiteral("SERVER.INI")
                                                                  : QStringLiteral("LIMITS%1.INI").arg(f.header.plant);
            else if (const char* file = req::fixedFile(cmd))
                target = QLatin1String(file);
            else if (cmd == QLatin1String(req::kFileRead) || cmd == QLatin1String(req::kMonthDaysRead)
                     || cmd == QLatin1String(req::kRemarksRead))
                target = m_transferFile;
            else {
                MeldungFehler(QStringLiteral("Unbekannter Befehl : %1").arg(cmd));
                target = QStringLiteral("TCP_DUMP.VMR");
            }
            if (!writeReceivedFile(target, p)) {
                failRequest();
            }
        } else if (cmd == QLatin1String(req::kHistory)) {
            if (!checksumMatches(wire::byteSum(p), f.header.checksum)) {
                MeldungFehler(QStringLiteral("%1 : Checksumme falsch !").arg(cmd));
                failRequest();
                return;
            }
            m_historyReply = p;
            m_historyName = f.header.name;
        } else if (cmd == QLatin1String(req::kLogon)) {
            m_loggedIn = true;
            int level = p.isEmpty() ? 0 : static_cast<unsigned char>(p.at(0));
            if (level == 0 || level > 4)
                level = 4;
            m_level = level;
        } else if (cmd.startsWith(QLatin1Char('R'))) {
            m_lastSub = f.header.name;
            if (cmd == QLatin1String(req::kMonthResultRead) && m_lastSub == QLatin1String(req::kMonthResultRead)) {
                if (p.size() != kMonthResultSize) {
                    MeldungFehler(QStringLiteral("Monatsbericht fehlerhaft !"));
                    failRequest();
                } else {
                    monthResult = p;
                }
            } else if (cmd == QLatin1String(req::kYearStatisticsRead) && m_lastSub == QLatin1String(req::kYearStatisticsRead)) {
                if (p.size() != kAnnualRecordSize) {
                    MeldungFehler(QStringLiteral("Jahresbericht fehlerhaft !"));
                    failRequest();
                } else {
                    annualRecord = p;
                }
            }
        }
        emit frameHandled(cmd);
    } catch (...) {
        MeldungInfo(QStringLiteral("Fehler ! CliSocketDataComplete"));
    }
    if (forPending)
        endWait();
}

void ServerLink::handleRefusal(const wire::Frame& f)
{
    const QString cmd = f.header.command;
    const bool forPending = m_awaiting && cmd == m_pending;
    if (forPending)
        setGrund(f.header.name.trimmed().isEmpty() ? QStringLiteral("Der Server hat die Anfrage abgelehnt.") : f.header.name);
    if (cmd == QLatin1String("PP")) {
        setLoggedIn(false);
    } else if (cmd == QLatin1String(wire::kHistoryCommand)) {
        // A server without history refuses the code it does not know; the caller says so in
        // its own words, it is no network fault.
        m_historyName = f.header.name;
        MeldungZeit(QStringLiteral("Änderungsverlauf: %1").arg(f.header.name));
    } else if (f.payload.isEmpty()) {
        MeldungFehler(f.header.name);
        if (forPending)
            failRequest();
    } else if (checksumMatches(wire::byteSum(f.payload), f.header.checksum)) {
        if (cmd == QLatin1String("CX"))
            MeldungZeit(QStringLiteral("Datei %1 : %2").arg(m_transferFile, f.header.name));
        else
            MeldungZeit(QStringLiteral("CliSocketDataComplete: Befehl %1 --> %2").arg(cmd, f.header.name));
    } else {
        MeldungFehler(QStringLiteral("%1 : Checksumme falsch !").arg(cmd));
        if (forPending)
            failRequest();
        return;
    }
    emit frameHandled(cmd);
    if (forPending)
        endWait();
}

bool ServerLink::writeReceivedFile(const QString& name, const QByteArray& payload)
{
    const QString fileName = QFileInfo(name).fileName();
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
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly) || out.write(payload) != payload.size() || !out.commit()) {
        MeldungFehler(QStringLiteral("Datei %1 konnte nicht geschrieben werden !").arg(fileName));
        setGrund(QStringLiteral("Datei %1 konnte nicht geschrieben werden !").arg(fileName));
        return false;
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// Users and rights

bool ServerLink::sendLogon(const QString& user, const QByteArray& scrambledField)
{
    m_ppUser = user;
    m_ppField = scrambledField;
    m_loggedIn = false;
    ServerBefehl(QStringLiteral("PP"), m_plant, QDate::currentDate());
    m_ppField.clear();
    if (m_loggedIn) {
        m_user = user;
        // After a password change only the new password is valid for a later silent log-on.
        const qsizetype sep = scrambledField.indexOf(rechte::kNewPasswordSeparator);
        m_relogonPassword = sep >= 0 ? scrambledField.mid(sep + 1) : scrambledField;
        m_relogonDue = false;
    }
    return m_loggedIn;
}

std::optional<int> ServerLink::sendeAnmeldung(const QString& userUpper, const QByteArray& passwordField)
{
    if (!sendLogon(userUpper, passwordField))
        return std::nullopt;
    return m_level;
}

int ServerLink::Rechte_senden()
{
    try {
        MeldungInfo(QStringLiteral("TCP-Headergröße : %1").arg(WireHeader::kSize));
        rightsChangedFlag = false;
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
        const rechte::ReadResult r = rechte::readFile(datei.inhalt, rights);
        if (!r.ok) {
            MeldungZeit(QStringLiteral("Datei >RECHTE.VMR< ist fehlerhaft !"));
            if (m_prompt)
                m_prompt->message(QStringLiteral("Benutzer-Rechte sind fehlerhaft !\r\nNur der Systemverwalter hat Vollzugriff."));
            rights.setAllLevels(1);
            return 1;
        }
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
        m_currentDay = QDate::currentDate();
        m_plant = QStringLiteral("@_ANL0");
        bool haveIni = false;
        int rightsResult = -1;
        for (bool again = true; again;) {
            again = false;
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
                haveIni = false;
                again = true;
            }
        }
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
    m_edited = values;
    m_haveEdited = true;
    emit settingsEdited(m_edited);
}

bool ServerLink::Servereinstellungen_aendern()
{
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
    close();
    m_settings.server = address->trimmed();
    m_settings.port = *port;
    TcpIpSettings edited = bearbeiteteEinstellungen();
    edited.server = m_settings.server;
    edited.port = m_settings.port;
    einstellungenBearbeitet(edited);
    // A local server that is not running is started by the attempts' own fallback.
    MeldungZeit(QStringLiteral("Neuer Versuch mit dem Server %1, Port %2.").arg(m_settings.server).arg(m_settings.port));
    return true;
}

void ServerLink::Aktualisiere_DATA()
{
    try {
        dateRangeChangedFlag = false;
        ServerBefehl(QStringLiteral("DI"), m_plant, m_currentDay);
        // A refusal brings no Data_Info; the previous range would be taken for this plant's.
        if (m_requestFailed || m_lastRefused) {
            if (m_prompt)
                m_prompt->message(QStringLiteral("Netzwerkfehler !"));
            return;
        }
        m_firstDay = wire::DataInfo::fromDayNumber(dataInfo.firstDay);
        m_lastDay = wire::DataInfo::fromDayNumber(dataInfo.lastDay);
        m_recordCount = dataInfo.count;
        const qint64 span = (m_firstDay.isValid() && m_lastDay.isValid()) ? m_firstDay.daysTo(m_lastDay) + 1 : -1;
        if (span != m_recordCount && m_prompt)
            m_prompt->message(QStringLiteral("Satzzahl passt nicht zum Datum !"));
    } catch (...) {
        MeldungInfo(QStringLiteral("Fehler ! Aktualisiere_DATA"));
    }
}

QStringList ServerLink::Anlagen_eintragen()
{
    m_plants.clear();
    try {
        const IniFile ini(localPath(QStringLiteral("SERVER.INI")));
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
        m_plant = QStringLiteral("@_ANL%1").arg(index + 1);
        m_initialised = false;
        if (reloadCatalogue) {
            const int status = reloadCatalogue();
            if (status > 0 && m_prompt)
                m_prompt->message(QStringLiteral("Fehler bei Initialisierung !  Status=%1").arg(status));
        }
        recordNumber = 0;
        currentRecord.clear();
        previousRecord.clear();
        savedRecord.clear();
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
    m_inTimer1 = true;
    try {
        if (messageWaitingFlag) {
            messageWaitingFlag = false;
            if (m_prompt)
                m_prompt->message(QStringLiteral("Nachricht vom Server : ") + m_serverText);
        }
        if (newDataFlag && canRefreshDay && canRefreshDay()) {
            newDataFlag = false;
            MeldungZeit(QStringLiteral("Neue ONDAX-Daten wurden abgerufen."));
            if (m_prompt)
                m_prompt->message(QStringLiteral("Neue ONDAX-Daten wurden abgerufen."));
            if (refreshDay)
                refreshDay();
        }
        if (rightsChangedFlag)
            Rechte_senden();
        if (dateRangeChangedFlag)
            Aktualisiere_DATA();
    } catch (...) {
        MeldungInfo(QStringLiteral("Fehler ! Timer1Timer"));
    }
    m_inTimer1 = false;
}
