#include "support/demo_server.h"

#include <QFileInfo>
#include <memory>

namespace {
std::unique_ptr<ServerProcess> s_server;
bool s_tried = false;
QString s_failedLog;
} // namespace

ServerProcess* demoServer()
{
    // One attempt per binary: a server that did not come up would not come up for the next suite
    // either, and every suite would wait out the start again.
    if (!s_tried) {
        s_tried = true;
        auto srv = std::make_unique<ServerProcess>();
        if (!QFileInfo::exists(ServerProcess::binary()))
            s_failedLog = QStringLiteral("no data server program: ") + ServerProcess::binary();
        else if (srv->start())
            s_server = std::move(srv);
        else
            s_failedLog = srv->log();
    }
    return s_server && s_server->running() ? s_server.get() : nullptr;
}

QString demoServerLog() { return s_server ? s_server->log() : s_failedLog; }

void stopDemoServer() { s_server.reset(); }
