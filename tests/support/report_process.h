#pragma once
// Runs the headless report program for a test and collects what it said.
//
//   ServerProcess srv;  ASSERT_TRUE(srv.start());
//   auto r = runReport({"--port", QString::number(srv.port()), "info"});
//   EXPECT_EQ(r.exitCode, 0);
#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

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
