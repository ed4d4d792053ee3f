#pragma once
// A stand-in for the data server inside a test: listens on 127.0.0.1, cuts the workstation's
// requests into frames and lets the test answer each with chosen bytes, split as chosen.
#include "model/dayrecord.h"
#include "model/meldungen.h"
#include "protocol/TCP_Defs.h"
#include "protocol/requestcodes.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <functional>

class ScriptedPeer : public QObject {
public:
    // Returns the chunks to send back; each chunk is written on its own, gapMs apart, so the
    // workstation sees them as separate reads.
    using Handler = std::function<QList<QByteArray>(const wire::Frame& request)>;

    ScriptedPeer()
    {
        m_server.listen(QHostAddress(QStringLiteral("127.0.0.1")), 0);
        QObject::connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* s = m_server.nextPendingConnection()) {
                ++connections;
                m_sock = s;
                m_decoder.reset();
                s->setSocketOption(QAbstractSocket::LowDelayOption, 1);
                QObject::connect(s, &QTcpSocket::readyRead, this, [this, s] { onData(s); });
            }
        });
    }

    quint16 port() const { return m_server.serverPort(); }
    void stopListening() { m_server.close(); }
    // Closes the current connection from the server's side.
    void dropConnection()
    {
        if (m_sock)
            m_sock->disconnectFromHost();
    }
    // Sends bytes of the server's own accord (a notice), now.
    void push(const QByteArray& bytes)
    {
        if (m_sock) {
            m_sock->write(bytes);
            m_sock->flush();
        }
    }

    Handler handler;
    int gapMs = 15;
    QList<wire::Frame> requests;
    int connections = 0;
    // False: "AN" is refused by the peer itself, as a server from before it does.
    bool answersChallenge = false;

private:
    void onData(QTcpSocket* s)
    {
        for (const auto& ev : m_decoder.feed(s->readAll())) {
            if (ev.kind != wire::FrameDecoder::Event::FrameReady)
                continue;
            // A server from before the one-time value: it refuses "AN", and the link logs on
            // the old way. Not recorded, so the cases see the requests they script.
            if (ev.frame.header.command == QLatin1String(req::kLogonChallenge) && !answersChallenge) {
                s->write(wire::buildReply(ev.frame.header.command, ev.frame.header.plant, false, {},
                                          QStringLiteral("Unbekannter Befehl AN.")));
                s->flush();
                continue;
            }
            requests.append(ev.frame);
            if (!handler)
                continue;
            const QList<QByteArray> chunks = handler(ev.frame);
            QPointer<QTcpSocket> guard(s);
            for (int i = 0; i < chunks.size(); ++i) {
                const QByteArray c = chunks[i];
                auto send = [guard, c] {
                    if (guard && guard->state() == QAbstractSocket::ConnectedState) {
                        guard->write(c);
                        guard->flush();
                    }
                };
                if (i == 0)
                    send();
                else
                    QTimer::singleShot(i * gapMs, this, send);
            }
        }
    }

    QTcpServer m_server;
    QPointer<QTcpSocket> m_sock;
    wire::FrameDecoder m_decoder;
};

// Collects the log lines written while it lives.
class LogCapture : public QObject {
public:
    LogCapture()
    {
        QObject::connect(&Meldungen::instance(), &Meldungen::lineAdded, this, [this](const QString& l) { lines.append(l); });
    }
    bool has(const QString& part) const
    {
        for (const QString& l : lines)
            if (l.contains(part))
                return true;
        return false;
    }
    QStringList lines;
};

inline DayRecord dayOf(const QDate& d, double fill = 1.5)
{
    DayRecord r;
    for (int i = 0; i < DayRecord::kParameters; ++i)
        r.v[i] = fill + i;
    r.setDate(d);
    return r;
}

inline QByteArray okReply(const QString& cmd, const QByteArray& payload = {}, const QString& name = {},
                          const QString& plant = QStringLiteral("@_ANL1"))
{
    return wire::buildReply(cmd, plant, true, payload, name);
}

#include "support/scripted_prompt.h"
#include "model/workdir.h"
#include "serverlink/serverlink.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

// A workstation link pointed at a scripted peer, with a working directory of its own and a
// reply time-out of a few short ticks.
class LinkTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        WorkDir::set(dir.path());
        link = std::make_unique<ServerLink>();
        link->setPrompt(&prompt);
        link->setNoticeTimerEnabled(false);
        link->setTickInterval(50);
        TcpIpSettings s;
        s.server = QStringLiteral("127.0.0.1");
        s.port = peer.port();
        s.timeoutSeconds = 3;
        link->setSettings(s);
        link->setPlant(QStringLiteral("@_ANL1"));
        link->setDateRange(QDate(2004, 1, 1), QDate(2004, 12, 31), 366);
    }

    QString file(const QString& name) const { return dir.filePath(name); }
    QByteArray readFile(const QString& name) const
    {
        QFile f(file(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    void writeFile(const QString& name, const QByteArray& content) const
    {
        QFile f(file(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
    }
    // Answers every request of this command with these chunks.
    void answer(const QString& cmd, const QList<QByteArray>& chunks)
    {
        peer.handler = [cmd, chunks](const wire::Frame& r) {
            return r.header.command == cmd ? chunks : QList<QByteArray>{};
        };
    }

    QTemporaryDir dir;
    ScriptedPeer peer;
    ScriptedPrompt prompt;
    LogCapture log;
    std::unique_ptr<ServerLink> link;
};
