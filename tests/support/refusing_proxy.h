#pragma once
// Stands between a client and the real data server and refuses the requests for chosen files
// the way the server refuses a request, passing everything else on unchanged. A test shows with
// it what a client does when one fetch fails while the rest of the installation works.
// Needs the test's event loop running (runReportServed).
#include "protocol/TCP_Defs.h"

#include <QHostAddress>
#include <QObject>
#include <QPointer>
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
    void verbinden(QTcpSocket* client)
    {
        auto* server = new QTcpSocket(client);
        auto* decoder = new wire::FrameDecoder(wire::kMaxRequestPayload);
        QObject::connect(client, &QObject::destroyed, [decoder] { delete decoder; });
        // Held until the server side is up; requests are small and come one at a time.
        auto* wartend = new QByteArray;
        QObject::connect(client, &QObject::destroyed, [wartend] { delete wartend; });
        QPointer<QTcpSocket> c(client);
        QObject::connect(server, &QTcpSocket::connected, client, [server, wartend] {
            server->write(*wartend);
            wartend->clear();
        });
        QObject::connect(server, &QTcpSocket::readyRead, client, [server, c] {
            if (c)
                c->write(server->readAll());
        });
        QObject::connect(server, &QTcpSocket::disconnected, client, [c] {
            if (c)
                c->disconnectFromHost();
        });
        QObject::connect(client, &QTcpSocket::disconnected, client, [client, server] {
            server->disconnectFromHost();
            client->deleteLater();
        });
        QObject::connect(client, &QTcpSocket::readyRead, client, [this, client, server, decoder, wartend] {
            for (const auto& ev : decoder->feed(client->readAll())) {
                if (ev.kind != wire::FrameDecoder::Event::FrameReady)
                    continue;
                const WireHeader& h = ev.frame.header;
                requests.append(h.command + QLatin1Char(' ') + h.name);
                if (m_refused.contains(h.name.toUpper())) {
                    ++refusals;
                    client->write(wire::buildReply(h.command, h.plant, false, {}, m_reason));
                    continue;
                }
                const QByteArray bytes = wire::buildFrame(h, ev.frame.payload);
                if (server->state() == QAbstractSocket::ConnectedState)
                    server->write(bytes);
                else
                    wartend->append(bytes);
            }
        });
        server->connectToHost(QHostAddress::LocalHost, m_serverPort);
    }

    quint16 m_serverPort;
    QString m_reason;
    QSet<QString> m_refused;
    QTcpServer m_listener;
};
