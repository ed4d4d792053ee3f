#pragma once
// Runs the headless report program for a test and collects what it said.
//
//   class Monat : public ReportTest {};
//   TEST_F(Monat, Info) { auto r = runReport(at({"info"}));  EXPECT_EQ(r.exitCode, 0); }
#include "support/demo_server.h"

#include <QByteArray>
#include <QEventLoop>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <gtest/gtest.h>

struct ReportResult {
    int exitCode = -1;
    QString out;
    QString err;
};

inline QString reportBinary()
{
#ifdef TAROLOG_REPORT_BIN
    return QStringLiteral(TAROLOG_REPORT_BIN);
#else
    return QString();
#endif
}

namespace detail {
inline ReportResult ergebnis(QProcess& p)
{
    ReportResult r;
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}
} // namespace detail

inline ReportResult runReport(const QStringList& args, const QByteArray& stdinText = {}, int timeoutMs = 120000)
{
    QProcess p;
    p.start(reportBinary(), args);
    if (!p.waitForStarted(10000))
        return {};
    if (!stdinText.isEmpty())
        p.write(stdinText);
    p.closeWriteChannel();
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished();
        return {};
    }
    return detail::ergebnis(p);
}

// As runReport, but the test's own event loop keeps running meanwhile, so a peer living in the
// test process (a proxy, a scripted server) can answer the program.
inline ReportResult runReportServed(const QStringList& args, const QByteArray& stdinText = {}, int timeoutMs = 120000)
{
    QProcess p;
    QEventLoop loop;
    QObject::connect(&p, &QProcess::finished, &loop, &QEventLoop::quit);
    QObject::connect(&p, &QProcess::errorOccurred, &loop, &QEventLoop::quit);
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    p.start(reportBinary(), args);
    if (!stdinText.isEmpty())
        p.write(stdinText);
    p.closeWriteChannel();
    if (p.state() != QProcess::NotRunning)
        loop.exec();
    if (p.state() != QProcess::NotRunning) {
        p.kill();
        p.waitForFinished();
        return {};
    }
    if (p.error() == QProcess::FailedToStart)
        return {};
    return detail::ergebnis(p);
}

// A suite running the report program against the binary's demo server (srv: null when it could
// not be started). A suite with a server of its own sets srv to it.
class ReportTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        srv = demoServer();
        ASSERT_NE(srv, nullptr) << demoServerLog().toStdString();
    }
    // The server's port before the arguments.
    static QStringList at(QStringList args)
    {
        return QStringList{QStringLiteral("--port"), QString::number(srv ? srv->port() : 0)} + args;
    }
    static inline ServerProcess* srv = nullptr;
};
