// The first start on a fresh machine, as a new user meets it: no server answers, the workstation
// starts the data server beside it, the server lays out its demo, and the main window is
// painted. One iteration is one fresh machine: empty working and data directories, a free port.
// A new demo also closes its months in the background; that must not make this start slower.
//
//   build/bench/bench_kaltstart
//   TAROLOG_KALTSTART_SERVER=/other/build/bin/vazaduvizozid build/bench/bench_kaltstart   # compare
#include "logbook/ui/tform1.h"
#include "model/inifile.h"
#include "model/prompt.h"
#include "model/workdir.h"
#include "serverlink/serverlock.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLockFile>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QThread>
#include <benchmark/benchmark.h>
#include <csignal>
#include <memory>

#ifndef TAROLOG_SERVER_BIN
#define TAROLOG_SERVER_BIN "vazaduvizozid"
#endif

namespace {

QApplication* app()
{
    static int argc = 1;
    static char name[] = "bench_kaltstart";
    static char* argv[] = {name, nullptr};
    if (!QApplication::instance()) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        new QApplication(argc, argv);
    }
    return qobject_cast<QApplication*>(QApplication::instance());
}

quint16 freierPort()
{
    QTcpServer probe;
    return probe.listen(QHostAddress::LocalHost, 0) ? probe.serverPort() : 0;
}

// Notes the first paint of any widget of the main window.
class Malwaechter : public QObject {
public:
    QWidget* fenster = nullptr;
    bool gemalt = false;
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() == QEvent::Paint && fenster)
            if (auto* w = qobject_cast<QWidget*>(o); w && w->window() == fenster)
                gemalt = true;
        return false;
    }
};

// The server the workstation started runs detached; its port lock names its process.
void serverBeenden(quint16 port)
{
    QLockFile lock(serverlock::path(port));
    qint64 pid = 0;
    QString host, appName;
    if (!lock.getLockInfo(&pid, &host, &appName) || pid <= 0)
        return;
    ::kill(static_cast<pid_t>(pid), SIGTERM);
    for (int i = 0; i < 100 && serverlock::isHeld(port); ++i)
        QThread::msleep(50);
}

void BM_Kaltstart(benchmark::State& state)
{
    QApplication* a = app();
    const QByteArray anderer = qgetenv("TAROLOG_KALTSTART_SERVER");
    const QString server = anderer.isEmpty() ? QStringLiteral(TAROLOG_SERVER_BIN) : QString::fromLocal8Bit(anderer);
    QTemporaryDir home;
    qputenv("HOME", home.path().toLocal8Bit());
    ScriptedPrompt prompt;
    for (auto _ : state) {
        QTemporaryDir tmp;
        const QString work = tmp.filePath(QStringLiteral("tarolog"));
        QDir().mkpath(work);
        const quint16 port = freierPort();
        {
            IniFile ini(QDir(work).filePath(QStringLiteral("TAROLOG.INI")));
            ini.writeString(QStringLiteral("TCP/IP"), QStringLiteral("Server"), QStringLiteral("localhost"));
            ini.writeInteger(QStringLiteral("TCP/IP"), QStringLiteral("Port"), port);
            ini.writeString(QStringLiteral("TCP/IP"), QStringLiteral("Serverpfad"), server);
            ini.writeString(QStringLiteral("TCP/IP"), QStringLiteral("Serverdaten"), tmp.filePath(QStringLiteral("server")));
            ini.writeString(QStringLiteral("Programm"), QStringLiteral("Tips"), QStringLiteral("Nein"));
        }
        WorkDir::set(work);
        Malwaechter waechter;
        a->installEventFilter(&waechter);

        QElapsedTimer t;
        t.start();
        TForm1Options o;
        o.workDir = work;
        o.prompt = &prompt;
        auto w = std::make_unique<TForm1>(o);
        waechter.fenster = w.get();
        if (w->started())
            w->show();
        while (w->started() && !waechter.gemalt && t.elapsed() < 60000)
            a->processEvents(QEventLoop::AllEvents, 5);
        state.SetIterationTime(double(t.nsecsElapsed()) / 1e9);
        if (!waechter.gemalt)
            state.SkipWithError("Das Hauptfenster wurde nicht gezeichnet.");

        a->removeEventFilter(&waechter);
        w.reset();
        serverBeenden(port);
    }
}
BENCHMARK(BM_Kaltstart)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

} // namespace
