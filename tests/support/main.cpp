// Shared main of every test executable: an offscreen QApplication, so logic, socket and window
// tests all have an event loop.
#include "support/demo_server.h"

#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // A server laying out a new demo closes its months in the background; tests that count on
    // open months get a demo without that, the demo's own test asks for it (ServerProcess).
    qputenv("VAZADUVIZOZID_DEMO_ABSCHLUSS", "0");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    const int rc = RUN_ALL_TESTS();
    // Before the application goes: stopping waits for the process, which needs the event loop.
    stopDemoServer();
    return rc;
}
