#pragma once
// The data server with the demonstration installation, one per test binary: the first suite that
// asks for it starts it, the end of the binary's tests stops it. A suite adds what it needs
// (users, stored files) in its SetUpTestSuite; one that kills, restarts or damages its server,
// or needs another installation, keeps a ServerProcess of its own.
//
//   static void SetUpTestSuite() { server = demoServer(); }
#include "support/server_process.h"

// The running demo server, or nullptr when it could not be started (no binary, no free port).
ServerProcess* demoServer();
// What the server wrote before it failed to come up, for the test's failure message.
QString demoServerLog();
// Ends it; the shared main() calls this once the tests have run.
void stopDemoServer();
