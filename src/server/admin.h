#pragma once
// The administrator's subcommands. They open the database directly (a running server shares
// it through SQLite's WAL) and leave a notice that a running server passes on to workstations.
#include <QStringList>
#include <QTextStream>

namespace server {

class Storage;
struct ServerSettings;

struct AdminIo {
    QTextStream& in;  // passwords
    QTextStream& out; // results
    QTextStream& err; // German error messages
    bool interactive = false; // stdin is a terminal: prompt and switch echo off
};

// The usage text; "--help" and every malformed call end with it (exit code 2).
const char* adminUsage();
// True when args name a command (and, where it has them, a subcommand) that runAdmin knows.
// Anything else is answered with the usage text before any file is touched.
bool isAdminCommand(const QStringList& args);

// args: the subcommand and its arguments, without --data. Returns the process exit code.
int runAdmin(const QStringList& args, const ServerSettings& settings, AdminIo& io);

// A new installation: settings file, rights table, SERVER.INI and the default administrator.
// With demo, the demonstration plants too. Does nothing to what already exists.
void initInstallation(Storage& db, const ServerSettings& settings, bool demo);

// "demo-abschluss.offen" in the data directory: the demo's month-end closing has not run to its
// end yet, so "serve" starts it (after "init --demo" as after laying out a fresh demo itself).
QString demoClosingMarker(const QString& dataDir);
void demoClosingPending(const QString& dataDir);

} // namespace server
