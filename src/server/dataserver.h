#pragma once
// The listening side: accepts workstations, cuts their byte streams into frames, answers each
// through the RequestHandler, delivers notices between requests and extends the logbooks when
// the day changes. One thread answers the requests, a few frames of a connection per turn; only
// the hashing of passwords runs on a worker thread of its own.
#include "server/handler.h"
#include "server/logonthrottle.h"
#include "server/settings.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class QTcpServer;
class QTcpSocket;

namespace server {

class Storage;

class DataServer : public QObject {
    Q_OBJECT
public:
    DataServer(Storage& storage, const ServerSettings& settings, QObject* parent = nullptr);
    ~DataServer() override;
    bool listen(QString* error);
    quint16 port() const;
    int connectionCount() const { return static_cast<int>(m_conns.size()); }
    // One pass of the once-a-second housekeeping (notices, day change, time-outs).
    void tick();
    // Sends the notices written since the last look now, instead of at the next tick (new
    // online data must reach the workstations within a second).
    void deliverNotices();
    // Milliseconds since a client last sent anything (since listen() when none has).
    qint64 quietForMs() const { return m_lastRequest.isValid() ? m_lastRequest.elapsed() : 0; }

private:
    struct Connection {
        QTcpSocket* socket = nullptr;
        wire::FrameDecoder decoder{wire::kMaxRequestPayload};
        Session session;
        std::deque<QByteArray> pendingNotices;
        QElapsedTimer lastActivity;
        QElapsedTimer partialSince;
        QElapsedTimer connectedAt;
        bool partial = false;
        bool served = false; // a complete request has arrived
        // While a reply is held back (a failed log-on), the frames that follow wait here.
        std::deque<wire::Frame> waiting;
        bool held = false;
        bool resumeQueued = false; // a later turn of the event loop goes on with its frames
        quint64 id = 0; // never reused, unlike the socket's address
    };
    // Frames of one connection answered in one turn of the event loop: a client that sends
    // hundreds at once must not keep the others waiting until all are answered.
    static constexpr int kFramesPerTurn = 4;

    // A connection that has not logged on and has been idle for the configured short time,
    // the longest idle first; nullptr when there is none.
    Connection* idleAnonymous();
    // The oldest connection without log-on of the address that holds the most of them beyond its
    // share of the places; nullptr when no address is beyond its share.
    Connection* beyondShareAnonymous();
    int anonymousCount() const;

    void onNewConnection();
    void onReadyRead(Connection* c);
    // Answers the waiting frames of every connection, in order per connection, until a reply
    // is held back; requests that write share one commit.
    void scheduleServe();
    void servePass(quint64 only); // only: that connection alone (its reads), 0 = every one
    HandlerResult serveOne(Connection* c, const wire::Frame& frame, bool shared);
    // The steps of a pass: answer a few waiting frames of each served connection, refuse them
    // all when their commit failed, then send what is due and see what waits for a later turn.
    struct Answer {
        quint64 conn;
        QString command, plant;
        HandlerResult result;
    };
    void answerWaiting(const std::vector<quint64>& served, bool writes, std::vector<Answer>& answers);
    void refuseUncommitted(const std::vector<quint64>& served, std::vector<Answer>& answers);
    void endPass(const std::vector<quint64>& served);
    // Sends one result (or holds it back for its pause). False when the connection was dropped.
    bool deliver(Connection* c, HandlerResult r);
    // Goes on with the connection's waiting frames in a later turn of the event loop.
    void resumeLater(Connection* c);

    // Log-ons are hashed on one worker thread, so the others' requests go on meanwhile. The
    // next job is the oldest of the address served longest ago: many failing log-ons from one
    // address delay that address, not a colleague elsewhere, and no log-on is ever refused for
    // it.
    struct PendingLogon {
        quint64 connection = 0;
        QString address;
        int failedBefore = 0; // on this connection: a fresh one comes first
        LogonJob job;
    };
    // The next log-on the worker may check now, or end(); sets wakeAt to when one may be.
    std::deque<PendingLogon>::iterator nextLogon(qint64 now, qint64& wakeAt);
    // Many failures: the log and every logged-on level-1 user hear of it.
    void reportFailures(const QString& text);
    void enqueueLogon(Connection* c, LogonJob job);
    void logonWorker();
    void onLogonHashed(quint64 connection, const LogonJob& job);
    void updatePartial(Connection* c);
    void drop(Connection* c, const QString& why);
    void flushNotices(Connection* c);
    // plant 0: to every connection, else to those whose last request named that plant.
    void broadcast(const QString& kind, const QString& text, int plant = 0);
    Connection* find(QTcpSocket* s);
    Connection* findId(quint64 id);

    Storage& m_db;
    const ServerSettings& m_settings;
    RequestHandler m_handler;
    QTcpServer* m_server = nullptr;
    QTimer m_timer;
    std::vector<std::unique_ptr<Connection>> m_conns;
    QElapsedTimer m_lastRequest;
    qint64 m_lastNotice = 0;
    quint64 m_nextId = 0;
    bool m_servePending = false;
    QDate m_today;

    std::mutex m_logonMutex;
    std::condition_variable m_logonWake;
    std::deque<PendingLogon> m_logons;             // guarded by m_logonMutex
    std::map<QString, quint64> m_logonServedAt;    // address → turn it was last served
    LogonThrottle m_throttle;                      // guarded by m_logonMutex
    QElapsedTimer m_clock;                         // the throttle's time
    quint64 m_logonTurn = 0;
    bool m_stopLogons = false;
    std::thread m_logonThread;
};

} // namespace server
