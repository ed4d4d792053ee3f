#pragma once
// The listening side: accepts workstations, cuts their byte streams into frames, answers each
// through the RequestHandler, delivers notices between requests and extends the logbooks when
// the day changes. One thread; every request is answered before the next one is read.
#include "server/handler.h"
#include "server/settings.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <deque>
#include <memory>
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
    int anonymousCount() const;

    void onNewConnection();
    void onReadyRead(Connection* c);
    // Answers the connection's waiting frames in order until one reply is held back.
    // False when the connection was dropped.
    bool serveWaiting(Connection* c);
    void updatePartial(Connection* c);
    void drop(Connection* c, const QString& why);
    void flushNotices(Connection* c);
    void broadcast(const QString& kind, const QString& text);
    Connection* find(QTcpSocket* s);
    Connection* findId(quint64 id);

    Storage& m_db;
    const ServerSettings& m_settings;
    RequestHandler m_handler;
    QTcpServer* m_server = nullptr;
    QTimer m_timer;
    std::vector<std::unique_ptr<Connection>> m_conns;
    qint64 m_lastNotice = 0;
    quint64 m_nextId = 0;
    QDate m_today;
};

} // namespace server
