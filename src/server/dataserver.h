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
        quint64 id = 0; // never reused, unlike the socket's address
    };

    void onNewConnection();
    void onReadyRead(Connection* c);
    // Answers the waiting frames of every connection, in order per connection, until a reply
    // is held back; requests that write share one commit.
    void scheduleServe();
    void servePass(quint64 only); // only: that connection alone (its reads), 0 = every one
    HandlerResult serveOne(Connection* c, const wire::Frame& frame, bool shared);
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
    bool m_servePending = false;
    QDate m_today;
};

} // namespace server
