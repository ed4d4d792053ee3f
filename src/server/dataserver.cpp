#include "server/dataserver.h"
#include "model/cp1252.h"
#include "protocol/requestcodes.h"
#include "server/serverlog.h"
#include "server/storage.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <algorithm>
#include <chrono>
#include <limits>

namespace server {

namespace {
// A workstation that stops reading its replies is dropped rather than buffered without end.
constexpr qint64 kMaxUnsent = 4 * 1024 * 1024;
constexpr qint64 kReadChunk = 65536;
} // namespace

DataServer::DataServer(Storage& storage, const ServerSettings& settings, QObject* parent)
    : QObject(parent), m_db(storage), m_settings(settings), m_handler(storage, settings),
      m_throttle(settings.logonPauseMs, settings.logonPauseMaxMs)
{
    m_clock.start();
    m_server = new QTcpServer(this);
    connect(m_server, &QTcpServer::newConnection, this, &DataServer::onNewConnection);
    m_timer.setInterval(1000);
    connect(&m_timer, &QTimer::timeout, this, &DataServer::tick);
    m_handler.setDeferLogons(true);
    m_logonThread = std::thread([this] { logonWorker(); });
}

DataServer::~DataServer()
{
    {
        std::lock_guard lock(m_logonMutex);
        m_stopLogons = true;
    }
    m_logonWake.notify_all();
    m_logonThread.join();
    for (auto& c : m_conns)
        c->socket->abort();
}

void DataServer::enqueueLogon(Connection* c, LogonJob job)
{
    {
        std::lock_guard lock(m_logonMutex);
        m_logons.push_back({c->id, c->session.peer, c->session.failedLogons, std::move(job)});
    }
    m_logonWake.notify_one();
}

std::deque<DataServer::PendingLogon>::iterator DataServer::nextLogon(qint64 now, qint64& wakeAt)
{
    auto next = m_logons.end();
    wakeAt = std::numeric_limits<qint64>::max();
    for (auto it = m_logons.begin(); it != m_logons.end(); ++it) {
        const qint64 ready = m_throttle.readyAt(it->job.user, it->address);
        if (ready > now) {
            wakeAt = std::min(wakeAt, ready);
            continue;
        }
        // A connection that has not failed yet before one that has (a guesser's), then the
        // address served longest ago, then the oldest.
        if (next == m_logons.end() || it->failedBefore < next->failedBefore ||
            (it->failedBefore == next->failedBefore && m_logonServedAt[it->address] < m_logonServedAt[next->address]))
            next = it;
    }
    return next;
}

void DataServer::logonWorker()
{
    for (;;) {
        PendingLogon p;
        {
            std::unique_lock lock(m_logonMutex);
            for (;;) {
                if (m_stopLogons)
                    return;
                qint64 wakeAt = 0;
                const auto next = nextLogon(m_clock.elapsed(), wakeAt);
                if (next != m_logons.end()) {
                    m_logonServedAt[next->address] = ++m_logonTurn;
                    p = std::move(*next);
                    m_logons.erase(next);
                    break;
                }
                if (m_logons.empty())
                    m_logonWake.wait(lock);
                else
                    m_logonWake.wait_for(lock, std::chrono::milliseconds(wakeAt - m_clock.elapsed()));
            }
        }
        p.job.hash();
        std::optional<QString> report;
        {
            // Counted here, before the next job is chosen, so a second guess at the same account
            // already waits for this failure.
            std::lock_guard lock(m_logonMutex);
            if (p.job.verified)
                m_throttle.succeeded(p.job.user, p.address);
            else
                report = m_throttle.failed(p.job.user, p.address, m_clock.elapsed());
        }
        QMetaObject::invokeMethod(
            this,
            [this, id = p.connection, job = std::move(p.job), report] {
                if (report)
                    reportFailures(*report);
                onLogonHashed(id, job);
            },
            Qt::QueuedConnection);
    }
}

void DataServer::reportFailures(const QString& text)
{
    log::line(text);
    // The name came from outside: nothing in it may pass for a line break on the workstation.
    QString shown = text;
    for (QChar& ch : shown)
        if (ch.unicode() < 32 || ch.unicode() == 127)
            ch = QLatin1Char(' ');
    const QByteArray frame = wire::buildReply(QLatin1String(req::kNotice), QStringLiteral("@_ANL0"), true,
                                              cp1252::encode(shown), QStringLiteral("ANMELDUNG"));
    for (auto& c : m_conns)
        if (c->session.loggedOn && c->session.level == 1) {
            c->pendingNotices.push_back(frame);
            flushNotices(c.get());
        }
}

void DataServer::onLogonHashed(quint64 connection, const LogonJob& job)
{
    Connection* c = findId(connection);
    if (!c)
        return; // gone meanwhile
    HandlerResult r;
    try {
        r = m_handler.finishLogon(c->session, job);
    } catch (const std::exception& e) {
        log::line(QStringLiteral("Fehler ! PP: %1").arg(QString::fromUtf8(e.what())));
        r.reply = wire::buildReply(job.command, job.plant, false, {}, QStringLiteral("Interner Serverfehler."));
    }
    c->held = false;
    if (!deliver(c, std::move(r)) || c->held)
        return;
    c->socket->flush();
    updatePartial(c);
    flushNotices(c);
    if (!c->waiting.empty() || c->socket->bytesAvailable() > 0)
        onReadyRead(c);
}

bool DataServer::listen(QString* error)
{
    QHostAddress addr;
    if (!addr.setAddress(m_settings.listenAddress)) {
        if (error)
            *error = QStringLiteral("Ungültige Adresse: %1").arg(m_settings.listenAddress);
        return false;
    }
    m_server->setMaxPendingConnections(m_settings.maxConnections);
    if (!m_server->listen(addr, m_settings.port)) {
        if (error)
            *error = m_server->errorString();
        return false;
    }
    try {
        m_lastNotice = m_db.lastNoticeId();
        m_today = today();
        m_db.extendTo(m_today);
    } catch (const std::exception& e) {
        if (error)
            *error = QString::fromUtf8(e.what());
        m_server->close();
        return false;
    }
    m_timer.start();
    m_lastRequest.start();
    return true;
}

quint16 DataServer::port() const { return m_server->serverPort(); }

DataServer::Connection* DataServer::find(QTcpSocket* s)
{
    for (auto& c : m_conns)
        if (c->socket == s)
            return c.get();
    return nullptr;
}

DataServer::Connection* DataServer::findId(quint64 id)
{
    for (auto& c : m_conns)
        if (c->id == id)
            return c.get();
    return nullptr;
}

void DataServer::onNewConnection()
{
    while (QTcpSocket* s = m_server->nextPendingConnection()) {
        // Places held by one address beyond its share without log-on, and then places held by
        // connections that never logged on and sit idle, are given to newcomers: reading or
        // holding connections from one address cannot keep a workstation from elsewhere out.
        if (static_cast<int>(m_conns.size()) >= m_settings.maxConnections)
            if (Connection* many = beyondShareAnonymous())
                drop(many, QStringLiteral("mehr Verbindungen ohne Anmeldung als der Anteil der Adresse, "
                                          "Platz für eine neue Verbindung"));
        if (static_cast<int>(m_conns.size()) >= m_settings.maxConnections)
            if (Connection* idle = idleAnonymous())
                drop(idle, QStringLiteral("Leerlauf ohne Anmeldung, Platz für eine neue Verbindung"));
        if (static_cast<int>(m_conns.size()) >= m_settings.maxConnections) {
            log::line(QStringLiteral("Verbindung von %1 abgewiesen: zu viele Verbindungen.")
                          .arg(s->peerAddress().toString()));
            s->abort();
            s->deleteLater();
            continue;
        }
        auto c = std::make_unique<Connection>();
        c->socket = s;
        c->id = ++m_nextId;
        c->session.peer = s->peerAddress().toString();
        c->lastActivity.start();
        c->connectedAt.start();
        Connection* raw = c.get();
        m_conns.push_back(std::move(c));
        connect(s, &QTcpSocket::readyRead, this, [this, s] {
            if (Connection* c = find(s))
                onReadyRead(c);
        });
        connect(s, &QTcpSocket::disconnected, this, [this, s] {
            if (Connection* c = find(s))
                drop(c, QStringLiteral("getrennt"));
        });
        log::line(QStringLiteral("Verbindung von %1:%2").arg(s->peerAddress().toString()).arg(s->peerPort()));
        if (s->bytesAvailable() > 0)
            onReadyRead(raw);
    }
}

void DataServer::drop(Connection* c, const QString& why)
{
    QTcpSocket* s = c->socket;
    log::line(QStringLiteral("Verbindung %1:%2 beendet (%3).").arg(s->peerAddress().toString()).arg(s->peerPort()).arg(why));
    s->disconnect(this);
    std::erase_if(m_conns, [c](const auto& p) { return p.get() == c; });
    s->abort();
    s->deleteLater();
}

namespace {
// Requests that may change the database; reads need no transaction of their own.
bool mayWrite(const QString& cmd)
{
    return cmd.startsWith(QLatin1Char('W')) || cmd == QLatin1String(req::kDayWrite)
           || cmd == QLatin1String(req::kQuickEntryWrite) || cmd == QLatin1String(req::kLogon);
}
} // namespace

DataServer::Connection* DataServer::idleAnonymous()
{
    Connection* best = nullptr;
    const qint64 limit = qint64(m_settings.anonymousIdleSecs) * 1000;
    for (auto& c : m_conns)
        if (!c->session.loggedOn && !c->partial && !c->held && c->lastActivity.elapsed() > limit
            && (!best || c->lastActivity.elapsed() > best->lastActivity.elapsed()))
            best = c.get();
    return best;
}

DataServer::Connection* DataServer::beyondShareAnonymous()
{
    std::map<QString, int> perAddress;
    for (const auto& c : m_conns)
        if (!c->session.loggedOn)
            ++perAddress[c->session.peer];
    QString address;
    int most = m_settings.addressShare();
    for (const auto& [a, n] : perAddress)
        if (n > most) {
            most = n;
            address = a;
        }
    if (address.isNull())
        return nullptr;
    Connection* oldest = nullptr;
    for (auto& c : m_conns)
        if (!c->session.loggedOn && c->session.peer == address &&
            (!oldest || c->connectedAt.elapsed() > oldest->connectedAt.elapsed()))
            oldest = c.get();
    return oldest;
}

int DataServer::anonymousCount() const
{
    int n = 0;
    for (const auto& c : m_conns)
        n += c->session.loggedOn ? 0 : 1;
    return n;
}

void DataServer::onReadyRead(Connection* c)
{
    m_lastRequest.start();
    QTcpSocket* s = c->socket;
    // Behind a held reply nothing is read: what the client sends meanwhile stays in the socket
    // (and, once that is full, in the client's own buffers).
    if (c->held)
        return;
    // Frames left from the last turn first.
    // Frames left from an earlier turn are answered before more is read: a client that sends
    // many requests in one go gets a few answered per turn, and the others theirs in between.
    while (!c->held && c->waiting.empty() && s->bytesAvailable() > 0) {
        const QByteArray chunk = s->read(kReadChunk);
        if (chunk.isEmpty())
            break;
        c->lastActivity.restart();
        for (auto& ev : c->decoder.feed(chunk)) {
            if (ev.kind == wire::FrameDecoder::Event::BadHeader) {
                drop(c, QStringLiteral("%1 fehlerhafte Headerbytes").arg(ev.bytes));
                return;
            }
            if (ev.kind == wire::FrameDecoder::Event::Oversize) {
                drop(c, QStringLiteral("angekündigte Größe %1 zu groß").arg(ev.bytes));
                return;
            }
            c->served = true;
            c->waiting.push_back(std::move(ev.frame));
        }
    }
    const bool writes = std::any_of(c->waiting.begin(), c->waiting.end(),
                                    [](const wire::Frame& f) { return mayWrite(f.header.command); });
    if (!c->waiting.empty() && !writes) {
        // Reads gain nothing from waiting for others: answered at once.
        servePass(c->id);
        return;
    }
    if (writes)
        scheduleServe();
    updatePartial(c);
    flushNotices(c);
}

void DataServer::updatePartial(Connection* c)
{
    const bool partial = !c->decoder.idle() || !c->waiting.empty();
    if (partial && !c->partial)
        c->partialSince.restart();
    c->partial = partial;
}

void DataServer::scheduleServe()
{
    if (m_servePending)
        return;
    m_servePending = true;
    // After the event loop has read every connection that is ready now, so that the requests
    // which arrived together are answered together.
    QMetaObject::invokeMethod(this, [this] { servePass(0); }, Qt::QueuedConnection);
}

HandlerResult DataServer::serveOne(Connection* c, const wire::Frame& frame, bool shared)
{
    HandlerResult r;
    try {
        // Within a shared commit each request is a savepoint of its own: one that fails leaves
        // nothing behind. Alone, its writes are their own transactions.
        if (shared)
            m_db.transaction([&] { r = m_handler.handle(c->session, frame); });
        else
            r = m_handler.handle(c->session, frame);
    } catch (const std::exception& e) {
        log::line(QStringLiteral("Fehler ! %1: %2").arg(frame.header.command, QString::fromUtf8(e.what())));
        r = HandlerResult{};
        r.reply = wire::buildReply(frame.header.command, frame.header.plant, false, {},
                                   QStringLiteral("Interner Serverfehler."));
    }
    return r;
}

void DataServer::servePass(quint64 only)
{
    if (only == 0)
        m_servePending = false;
    std::vector<Answer> answers;
    std::vector<quint64> served;
    bool writes = false;
    for (auto& c : m_conns)
        if (!c->held && !c->waiting.empty() && (only == 0 || c->id == only)) {
            served.push_back(c->id);
            for (const wire::Frame& f : c->waiting)
                writes = writes || mayWrite(f.header.command);
        }
    if (served.empty())
        return;

    // Every request that is waiting now is answered from one transaction: the disk is synced
    // once for all of them, and no reply leaves before that commit has succeeded, so an
    // acknowledged write survives a crash just as when each had its own commit.
    bool committed = true;
    if (writes) {
        try {
            m_db.transaction([&] { answerWaiting(served, writes, answers); });
        } catch (const std::exception& e) {
            log::line(QStringLiteral("Fehler ! Sammelschreiben: %1").arg(QString::fromUtf8(e.what())));
            committed = false;
        }
    } else {
        answerWaiting(served, writes, answers);
    }
    if (!committed)
        refuseUncommitted(served, answers);

    bool refetched = false;
    for (Answer& a : answers) {
        refetched = refetched || a.command == QLatin1String(req::kOnlineData) || a.command == QLatin1String(req::kSewerData);
        if (Connection* c = findId(a.conn)) {
            c->held = false; // deliver holds it again for a paused reply
            deliver(c, std::move(a.result));
        }
    }
    // A re-fetch is answered first, then its "AKTU" follows at once.
    if (refetched) {
        try {
            deliverNotices();
        } catch (const std::exception& e) {
            log::line(QStringLiteral("Fehler ! Hinweise: %1").arg(QString::fromUtf8(e.what())));
        }
    }
    endPass(served);
}

// A connection gets a few frames per pass; the rest wait for a later turn of the event loop.
void DataServer::answerWaiting(const std::vector<quint64>& served, bool writes, std::vector<Answer>& answers)
{
    for (quint64 id : served) {
        Connection* c = findId(id);
        int n = 0;
        while (c && !c->held && !c->waiting.empty() && n++ < kFramesPerTurn) {
            const wire::Frame frame = std::move(c->waiting.front());
            c->waiting.pop_front();
            Answer a{id, frame.header.command, frame.header.plant, serveOne(c, frame, writes)};
            if (a.result.logon) {
                // Behind the log-on nothing of this connection is answered until it is decided.
                c->held = true;
                enqueueLogon(c, std::move(*a.result.logon));
                break;
            }
            const bool stop = a.result.close;
            if (a.result.delayMs > 0)
                c->held = true;
            answers.push_back(std::move(a));
            if (stop) {
                c->waiting.clear();
                break;
            }
        }
    }
}

// Nothing of this pass is stored: no request of it may be answered as done. When the
// transaction could not even begin, the requests are still waiting: refuse them too rather than
// leave their workstations without an answer.
void DataServer::refuseUncommitted(const std::vector<quint64>& served, std::vector<Answer>& answers)
{
    if (answers.empty())
        for (quint64 id : served)
            if (Connection* c = findId(id))
                while (!c->waiting.empty()) {
                    const wire::Frame& f = c->waiting.front();
                    answers.push_back(Answer{id, f.header.command, f.header.plant, HandlerResult{}});
                    c->waiting.pop_front();
                }
    for (Answer& a : answers) {
        // A held reply (failed log-on) keeps its pause: the connection is released after it.
        a.result.reply = wire::buildReply(a.command, a.plant, false, {}, QStringLiteral("Interner Serverfehler."));
    }
}

void DataServer::endPass(const std::vector<quint64>& served)
{
    for (quint64 id : served) {
        Connection* c = findId(id);
        if (!c)
            continue;
        // Out now rather than on the event loop's next round: the workstation is waiting for it.
        c->socket->flush();
        if (c->socket->bytesToWrite() > kMaxUnsent) {
            drop(c, QStringLiteral("Antworten werden nicht abgeholt"));
            continue;
        }
        updatePartial(c);
        flushNotices(c);
        // Frames still waiting, or bytes left unread in the socket (no second readyRead comes for
        // them), are taken up in a later turn.
        if (!c->held && (!c->waiting.empty() || c->socket->bytesAvailable() > 0))
            resumeLater(c);
    }
}

void DataServer::resumeLater(Connection* c)
{
    if (c->resumeQueued)
        return;
    c->resumeQueued = true;
    QTimer::singleShot(0, this, [this, id = c->id] {
        if (Connection* again = findId(id)) {
            again->resumeQueued = false;
            onReadyRead(again);
        }
    });
}

bool DataServer::deliver(Connection* c, HandlerResult r)
{
    QTcpSocket* s = c->socket;
    if (r.delayMs > 0) {
        c->held = true;
        updatePartial(c);
        QTimer::singleShot(r.delayMs, this, [this, id = c->id, reply = r.reply, close = r.close] {
            Connection* held = findId(id);
            if (!held)
                return; // gone meanwhile
            held->socket->write(reply);
            if (close) {
                held->socket->flush();
                drop(held, QStringLiteral("Anfrage abgewiesen"));
                return;
            }
            held->held = false;
            updatePartial(held);
            flushNotices(held);
            // Requests that arrived during the pause are still waiting or unread in the socket.
            if (!held->waiting.empty() || held->socket->bytesAvailable() > 0)
                onReadyRead(held);
        });
        return true;
    }
    s->write(r.reply);
    if (r.close) {
        s->flush();
        drop(c, QStringLiteral("Anfrage abgewiesen"));
        return false;
    }
    return true;
}

void DataServer::flushNotices(Connection* c)
{
    // A notice must never land where the workstation awaits a reply: only between requests.
    if (c->partial || c->held)
        return;
    while (!c->pendingNotices.empty()) {
        c->socket->write(c->pendingNotices.front());
        c->pendingNotices.pop_front();
    }
}

void DataServer::broadcast(const QString& kind, const QString& text, int plant)
{
    const QByteArray frame = wire::buildReply(QString::fromLatin1(req::kNotice), QStringLiteral("@_ANL%1").arg(plant), true,
                                              cp1252::encode(text), kind);
    log::line(QStringLiteral("Nachricht %1 an %2 Verbindungen (Anlage %3): %4").arg(kind).arg(m_conns.size()).arg(plant).arg(text));
    for (auto& c : m_conns) {
        if (plant != 0 && c->session.plant != plant)
            continue;
        c->pendingNotices.push_back(frame);
        flushNotices(c.get());
    }
}

void DataServer::deliverNotices()
{
    for (const Notice& n : m_db.noticesAfter(m_lastNotice)) {
        m_lastNotice = n.id;
        broadcast(n.kind, n.text, n.plant);
    }
}

void DataServer::tick()
{
    try {
        deliverNotices();
        const QDate t = today();
        if (t != m_today) {
            m_today = t;
            const auto changed = m_db.extendTo(t);
            if (!changed.empty()) {
                log::line(QStringLiteral("Tageswechsel: Tagebücher bis %1 verlängert.").arg(wire::formatDate(t)));
                broadcast(QStringLiteral("DATE"), QStringLiteral("Neuer Tag: %1").arg(wire::formatDate(t)));
            }
        }
    } catch (const std::exception& e) {
        log::line(QStringLiteral("Fehler ! tick: %1").arg(QString::fromUtf8(e.what())));
    }
    std::vector<std::pair<Connection*, QString>> stale;
    for (auto& c : m_conns) {
        const qint64 frameLimit = qint64(m_settings.frameTimeoutSecs) * 1000;
        if (c->partial && c->partialSince.elapsed() > frameLimit)
            stale.push_back({c.get(), QStringLiteral("unvollständige Anfrage")});
        // A workstation sends its first request right after connecting; a connection that
        // says nothing only holds a place that others need.
        else if (!c->served && c->connectedAt.elapsed() > frameLimit)
            stale.push_back({c.get(), QStringLiteral("keine Anfrage")});
        else if (c->lastActivity.elapsed() > qint64(m_settings.idleTimeoutSecs) * 1000)
            stale.push_back({c.get(), QStringLiteral("Leerlauf")});
    }
    for (auto& [c, why] : stale)
        drop(c, why);
    // Connections that never logged on (readers, or someone holding places) may not fill the
    // places logged-on users need: when they hold more than three quarters, the idle ones go.
    const int reserve = std::max(1, m_settings.maxConnections / 4);
    while (anonymousCount() > m_settings.maxConnections - reserve) {
        Connection* idle = idleAnonymous();
        if (!idle)
            break;
        drop(idle, QStringLiteral("Leerlauf ohne Anmeldung"));
    }
}

} // namespace server
