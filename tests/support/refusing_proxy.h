#pragma once
// Stands between a client and the real data server and refuses the requests for chosen files
// the way the server refuses a request, passing everything else on unchanged. A test shows with
// it what a client does when one fetch fails while the rest of the installation works.
// Needs the test's event loop running (runReportServed).
#include "protocol/TCP_Defs.h"

#include <QHostAddress>
#include <QObject>
#include <QSet>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>

class RefusingProxy : public QObject {
public:
    // reason: the text the refusal carries, as the server puts its reason into the reply.
    RefusingProxy(quint16 serverPort, QStringList refusedFiles, QString reason)
        : m_serverPort(serverPort), m_reason(std::move(reason))
    {
        for (const QString& f : refusedFiles)
            m_refused.insert(f.toUpper());
        m_listener.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&m_listener, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* client = m_listener.nextPendingConnection())
                verbinden(client);
        });
    }

    quint16 port() const { return m_listener.serverPort(); }

    // Every request that came through, as "CODE NAME", refused ones included.
    QStringList requests;
    int refusals = 0;

private:
    // What one client's connection holds; a child of the client socket, so it goes with it.
    struct Strecke : QObject {
        explicit Strecke(QTcpSocket* client) : QObject(client), client(client), server(this) {}
        QTcpSocket* client;
        QTcpSocket server;
        wire::FrameDecoder decoder{wire::kMaxRequestPayload};
        QByteArray wartend; // sent on once the server side is up
    };

    void verbinden(QTcpSocket* client)
    {
        auto* s = new Strecke(client);
        QObject::connect(&s->server, &QTcpSocket::connected, s, [s] {
            s->server.write(s->wartend);
            s->wartend.clear();
        });
        QObject::connect(&s->server, &QTcpSocket::readyRead, s, [s] { s->client->write(s->server.readAll()); });
        QObject::connect(&s->server, &QTcpSocket::disconnected, s, [s] { s->client->disconnectFromHost(); });
        QObject::connect(client, &QTcpSocket::disconnected, s, [s] {
            s->server.disconnectFromHost();
            s->client->deleteLater();
        });
        QObject::connect(client, &QTcpSocket::readyRead, s, [this, s] { weiter(*s); });
        s->server.connectToHost(QHostAddress::LocalHost, m_serverPort);
    }

    void weiter(Strecke& s)
    {
        for (const auto& ev : s.decoder.feed(s.client->readAll())) {
            if (ev.kind != wire::FrameDecoder::Event::FrameReady)
                continue;
            const WireHeader& h = ev.frame.header;
            requests.append(h.command + QLatin1Char(' ') + h.name);
            if (m_refused.contains(h.name.toUpper())) {
                ++refusals;
                s.client->write(wire::buildReply(h.command, h.plant, false, {}, m_reason));
                continue;
            }
            const QByteArray bytes = wire::buildFrame(h, ev.frame.payload);
            if (s.server.state() == QAbstractSocket::ConnectedState)
                s.server.write(bytes);
            else
                s.wartend.append(bytes);
        }
    }

    quint16 m_serverPort;
    QString m_reason;
    QSet<QString> m_refused;
    QTcpServer m_listener;
};
