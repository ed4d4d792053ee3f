// The data server as a systemd service: the unit files as systemd itself reads them, and the
// install script's steps with a stand-in for systemctl.
#include "model/dayrecord.h"
#include "support/printers.h"
#include "support/server_process.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <csignal>
#include <gtest/gtest.h>

namespace {

// TAROLOG_TEST_DATA is tests/data of the checkout.
QString sourceDir() { return QDir::cleanPath(QStringLiteral(TAROLOG_TEST_DATA "/../..")); }

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool writeFile(const QString& path, const QByteArray& content)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(content) == content.size();
}

struct Outcome {
    int exitCode = -1;
    QString out, err;
};

Outcome run(const QString& program, const QStringList& args, const QProcessEnvironment& env)
{
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(program, args);
    Outcome r;
    if (!p.waitForFinished(60000))
        return r;
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

// systemd-analyze also warns about unknown keys and sections without failing: both count here.
TEST(ServerService, UnitFilesPassSystemdVerify)
{
    const QString analyze = QStandardPaths::findExecutable(QStringLiteral("systemd-analyze"));
    if (analyze.isEmpty())
        GTEST_SKIP() << "systemd-analyze is not installed";
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const QString home = tmp.filePath("home"), runtime = tmp.filePath("run"), units = tmp.filePath("units");
    ASSERT_TRUE(QDir().mkpath(home + "/.local/bin") && QDir().mkpath(runtime) && QDir().mkpath(units));
    QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // The units name the installed program; here it is the one just built.
    ASSERT_TRUE(QFile::link(ServerProcess::binary(), home + "/.local/bin/vazaduvizozid"));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", home);
    env.insert("XDG_RUNTIME_DIR", runtime);
    env.insert("SYSTEMD_LOG_COLOR", "0");

    QStringList userUnits;
    for (const char* u : {"vazaduvizozid.service", "vazaduvizozid-backup.service", "vazaduvizozid-backup.timer"}) {
        ASSERT_TRUE(QFile::copy(sourceDir() + "/packaging/" + u, units + "/" + u)) << u;
        userUnits << units + "/" + u;
    }
    const Outcome user = run(analyze, QStringList{"verify", "--man=no", "--user"} + userUnits, env);
    if (user.err.contains("Failed to initialize manager"))
        GTEST_SKIP() << "systemd-analyze cannot run here: " << user.err.toStdString();
    EXPECT_EQ(user.exitCode, 0) << user.err.toStdString();
    EXPECT_TRUE(user.err.trimmed().isEmpty()) << user.err.toStdString();

    // The system variant, with its program path pointed at the build.
    QByteArray sys = readAll(sourceDir() + "/packaging/vazaduvizozid-system.service");
    ASSERT_TRUE(sys.contains("ExecStart=/usr/local/bin/vazaduvizozid serve"));
    sys.replace("/usr/local/bin/vazaduvizozid", QFile::encodeName(ServerProcess::binary()));
    ASSERT_TRUE(writeFile(units + "/vazaduvizozid.service", sys));
    const Outcome system = run(analyze, {"verify", "--man=no", units + "/vazaduvizozid.service"}, env);
    if (system.err.contains("Failed to initialize manager"))
        GTEST_SKIP() << "systemd-analyze cannot check system units here: " << system.err.toStdString();
    EXPECT_EQ(system.exitCode, 0) << system.err.toStdString();
    EXPECT_TRUE(system.err.trimmed().isEmpty()) << system.err.toStdString();
}

// The month-end closing as the system runs it: both units as systemd reads them.
TEST(ServerService, ClosingUnitsPassSystemdVerify)
{
    const QString analyze = QStandardPaths::findExecutable(QStringLiteral("systemd-analyze"));
    if (analyze.isEmpty())
        GTEST_SKIP() << "systemd-analyze is not installed";
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const QString runtime = tmp.filePath("run"), units = tmp.filePath("units");
    ASSERT_TRUE(QDir().mkpath(runtime) && QDir().mkpath(units));
    QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", tmp.path());
    env.insert("XDG_RUNTIME_DIR", runtime);
    env.insert("SYSTEMD_LOG_COLOR", "0");
    QStringList files;
    for (const char* u : {"tarolog-abschluss.service", "tarolog-abschluss.timer"}) {
        ASSERT_TRUE(QFile::copy(sourceDir() + "/packaging/" + u, units + "/" + u)) << u;
        files << units + "/" + u;
    }
    // The closing runs as the server's account, reads its password from a credential, never
    // from the command line, and catches up after a machine was off.
    const QByteArray service = readAll(files[0]), timer = readAll(files[1]);
    EXPECT_TRUE(service.contains("User=tarolog\n"));
    EXPECT_TRUE(service.contains("LoadCredential=abschluss-passwort:"));
    // The program finds the months to catch up itself; the unit computes no dates.
    EXPECT_TRUE(service.contains("abschluss --alle-anlagen --archiv"));
    EXPECT_FALSE(service.contains("date -d"));
    EXPECT_TRUE(timer.contains("OnCalendar=*-*-02 06:00:00\n") && timer.contains("Persistent=true\n"));
    const Outcome r = run(analyze, QStringList{"verify", "--man=no"} + files, env);
    if (r.err.contains("Failed to initialize manager"))
        GTEST_SKIP() << "systemd-analyze cannot check system units here: " << r.err.toStdString();
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.err.trimmed().isEmpty()) << r.err.toStdString();
}

TEST(ServerService, InstallScriptCopiesProgramAndUnitsAndEnablesTheService)
{
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const QString home = tmp.filePath("home"), fake = tmp.filePath("bin");
    ASSERT_TRUE(QDir().mkpath(home) && QDir().mkpath(fake));
    // systemctl stand-in: records its arguments, one call a line.
    ASSERT_TRUE(writeFile(fake + "/systemctl", "#!/bin/sh\necho \"$*\" >> \"$HOME/systemctl.log\"\n"));
    QFile::setPermissions(fake + "/systemctl", QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", home);
    env.remove("XDG_CONFIG_HOME");
    env.insert("PATH", fake + ":" + env.value("PATH"));

    const QString script = sourceDir() + "/scripts/install-server-service.sh";
    const Outcome r = run("bash", {script, ServerProcess::binary()}, env);
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QFileInfo program(home + "/.local/bin/vazaduvizozid");
    EXPECT_TRUE(program.isExecutable() && !program.isSymLink());
    EXPECT_EQ(readAll(program.filePath()), readAll(ServerProcess::binary()));
    for (const char* u : {"vazaduvizozid.service", "vazaduvizozid-backup.service", "vazaduvizozid-backup.timer"})
        EXPECT_EQ(readAll(home + "/.config/systemd/user/" + u), readAll(sourceDir() + "/packaging/" + u)) << u;
    EXPECT_EQ(QString::fromUtf8(readAll(home + "/systemctl.log")),
              "--user daemon-reload\n--user enable --now vazaduvizozid.service\n--user try-restart vazaduvizozid.service\n");

    // Without a built program nothing is installed.
    const QString elsewhere = tmp.filePath("home2");
    ASSERT_TRUE(QDir().mkpath(elsewhere));
    env.insert("HOME", elsewhere);
    const Outcome missing = run("bash", {script, tmp.filePath("nicht-da")}, env);
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_TRUE(missing.err.contains("fehlt")) << missing.err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(elsewhere + "/.local/bin/vazaduvizozid"));
    EXPECT_FALSE(QFileInfo::exists(elsewhere + "/systemctl.log"));
}

} // namespace

namespace {

bool ok(const std::optional<wire::Frame>& f) { return f && f->header.status == QLatin1String("OK"); }

} // namespace

// What the hardened system unit leaves the server: every file system read-only except the data
// directory, the temporary directory included. A real systemd start is not possible in a test,
// so the same constraints are made with a private mount namespace.
TEST(ServerService, ServesWithOnlyItsDataDirectoryWritable)
{
    if (QStandardPaths::findExecutable("unshare").isEmpty())
        GTEST_SKIP() << "unshare is not installed";
    if (run("unshare", {"-r", "-m", "true"}, QProcessEnvironment::systemEnvironment()).exitCode != 0)
        GTEST_SKIP() << "no mount namespace can be made here (unshare -r -m fails)";
    ServerProcess srv;
    ASSERT_EQ(srv.runAdmin({"init", "--demo"}).exitCode, 0);
    const quint16 port = ServerProcess::freePort();
    // The data directory keeps a writable mount of its own; every other mount becomes read-only.
    const QString script = QStringLiteral(
        "set -e; mount --bind \"$1\" \"$1\"; "
        "findmnt -rno TARGET | while read -r m; do [ \"$m\" = \"$1\" ] || mount -o remount,bind,ro \"$m\" 2>/dev/null || true; done; "
        "if touch /tmp/vazaduvizozid-probe 2>/dev/null; then echo 'TMP-WRITABLE' >&2; exit 9; fi; "
        "exec \"$2\" serve --data \"$1\" --listen 127.0.0.1 --port \"$3\"");
    QProcess p;
    p.setProcessChannelMode(QProcess::SeparateChannels);
    p.start("unshare", {"-r", "-m", "sh", "-c", script, "sh", srv.dataDir(), ServerProcess::binary(), QString::number(port)});
    ASSERT_TRUE(p.waitForStarted(5000));
    ServerClient c;
    bool connected = false;
    for (int i = 0; i < 100 && !connected && p.state() == QProcess::Running; ++i) {
        connected = c.connectTo(port, 200);
        if (!connected)
            p.waitForFinished(100);
    }
    const QString err = QString::fromUtf8(p.readAllStandardError());
    if (err.contains("TMP-WRITABLE"))
        GTEST_SKIP() << "the temporary directory cannot be made read-only here";
    ASSERT_TRUE(connected) << err.toStdString();
    ASSERT_EQ(c.logon("agrclrv", "kiwam"), 1);
    const QDate day = QDate::currentDate().addDays(-1);
    const auto dr = c.request("DR", "@_ANL1", day);
    ASSERT_TRUE(ok(dr));
    DayRecord rec;
    ASSERT_TRUE(rec.fromBytes(dr->payload));
    rec.setParam(1, 4711.5);
    ASSERT_TRUE(ok(c.request("DW", "@_ANL1", day, rec.toBytes())));
    ASSERT_TRUE(rec.fromBytes(c.request("DR", "@_ANL1", day)->payload));
    EXPECT_EQ(rec.param(1), 4711.5);
    ::kill(static_cast<pid_t>(p.processId()), SIGTERM);
    ASSERT_TRUE(p.waitForFinished(10000));
    EXPECT_EQ(p.exitCode(), 0);
    const QString log = err + QString::fromUtf8(p.readAllStandardError());
    EXPECT_TRUE(log.contains("bereit auf")) << log.toStdString();
}
