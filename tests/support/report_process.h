#pragma once
// Runs the headless report program for a test and collects what it said.
//
//   class Monat : public ReportTest {};
//   TEST_F(Monat, Info) { auto r = runReport(at({"info"}));  EXPECT_EQ(r.exitCode, 0); }
#include "support/demo_server.h"

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>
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

inline ReportResult runReport(const QStringList& args, const QByteArray& stdinText = {}, int timeoutMs = 120000)
{
    QProcess p;
    p.start(reportBinary(), args);
    ReportResult r;
    if (!p.waitForStarted(10000))
        return r;
    if (!stdinText.isEmpty())
        p.write(stdinText);
    p.closeWriteChannel();
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished();
        return r;
    }
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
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
