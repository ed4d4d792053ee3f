// Copies of server files are caches: tarolog-report writes them without a disk sync. Counted with
// strace; skipped with the reason when strace is missing or may not trace here.
#include "support/report_process.h"
#include "support/server_process.h"

#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class ReportSync : public ReportTest {};

} // namespace

TEST_F(ReportSync, ReadingReportsMakeNoDiskSyncs)
{
    const QString strace = QStandardPaths::findExecutable(QStringLiteral("strace"));
    if (strace.isEmpty())
        GTEST_SKIP() << "strace is not installed (scripts/setup.sh installs it)";
    const QString jahr = QString::number(QDate::currentDate().year() - 1);
    const QList<QStringList> commands = {
        {"info"},
        {"monat", "03." + jahr},
        {"jahr", jahr},
        {"statistik", "01.01." + jahr, "31.12." + jahr},
    };
    for (const QStringList& command : commands) {
        SCOPED_TRACE(command.join(' ').toStdString());
        QTemporaryDir dir;
        const QString summary = dir.filePath(QStringLiteral("strace.txt"));
        QProcess p;
        p.start(strace, QStringList{"-f", "-c", "-e", "trace=fsync,fdatasync,sync_file_range", "-o", summary,
                                    reportBinary()} +
                            at(command));
        ASSERT_TRUE(p.waitForFinished(120000));
        const QString err = QString::fromLocal8Bit(p.readAllStandardError());
        if (p.exitCode() != 0 && err.contains(QStringLiteral("Operation not permitted")))
            GTEST_SKIP() << "strace may not trace here: " << err.toStdString();
        ASSERT_EQ(p.exitCode(), 0) << err.toStdString();
        QFile f(summary);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QString text = QString::fromLocal8Bit(f.readAll());
        // strace -c lists only the calls that were made: none of the three may stand there.
        EXPECT_FALSE(text.contains(QRegularExpression(QStringLiteral("\\b(fsync|fdatasync|sync_file_range)\\s*$"),
                                                      QRegularExpression::MultilineOption)))
            << text.toStdString();
    }
}
