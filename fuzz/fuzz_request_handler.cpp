// libFuzzer target: the data server's request handler as a whole. An input is what one
// connection sends; it is cut into frames as the server cuts them and each frame is answered on
// a scratch installation (the demonstration plants, laid out once per process). Every reply
// must be one whole frame the workstation can take; no write may succeed without the log-on and
// the level the installation's rights table asks for it; a file is stored only under a name of
// the table of allowed files and within its size; and a refused request changes nothing in the
// database. The writes of an input are rolled back afterwards, so each input meets the same
// database and a finding reproduces on its own.
//
// The first byte says who the connection is: not logged on, or logged on at level 1 … 4, so
// writes are reached without a log-on in the input; a "PP" frame in the input goes through the
// log-on itself (users below, hashed at the cheap cost of the fuzzing build; the old log-on is
// allowed here so the fuzzer can send one).
#include "fuzz_scratch.h"
#include "protocol/requestcodes.h"
#include "server/admin.h"
#include "server/handler.h"
#include "server/passwords.h"
#include "server/settings.h"
#include "server/storage.h"
#include "protocol/TCP_Defs.h"
#include "protocol/rechte.h"

#include <cstdint>
#include <cstdlib>

namespace {

struct User {
    const char* name;
    const char* password;
    int level;
};
// The demo's administrator (its password from the settings) and one user of each other level.
constexpr User kUsers[] = {{"LEITER", "LEITER2", 2}, {"KLAERWAERTER", "WASSER3", 3}, {"GAST", "GAST4", 4}};

// The server answers at most a few frames per turn anyway; more in one input only costs time.
constexpr int kMaxFrames = 12;

struct Scratch {
    server::ServerSettings settings;
    server::Storage db;
};

Scratch& scratch()
{
    static Scratch* s = [] {
        auto* p = new Scratch;
        p->settings.dataDir = fuzzscratch::makeDir("handler");
        p->settings.legacyLogon = true;
        p->db.open(p->settings.dataDir);
        server::initInstallation(p->db, p->settings, /*demo=*/true);
        for (const User& u : kUsers)
            p->db.putUser(QLatin1String(u.name), u.level, server::passwords::hash(u.password));
        return p;
    }();
    return *s;
}

struct RollBack {};

// The right each write needs; WX: its file's, or 0 for a selection (any logged-on user).
int neededRight(server::RequestHandler& handler, const wire::Frame& request)
{
    const QString cmd = request.header.command;
    if (cmd == QLatin1String(req::kDayWrite) || cmd == QLatin1String(req::kRemarksWrite))
        return rechte::MesswerteEingeben;
    if (cmd == QLatin1String(req::kQuickEntryWrite))
        return rechte::Schnelleingabe;
    if (cmd == QLatin1String(req::kMonthResultWrite))
        return rechte::MonatsprotokollSpeichern;
    if (cmd == QLatin1String(req::kYearStatisticsWrite))
        return rechte::JahresberichtSpeichern;
    if (cmd == QLatin1String(req::kSelectionDelete) || cmd == QLatin1String(req::kSelectionRename))
        return rechte::AuswahlenVerwalten;
    const QString& name = request.header.name;
    if (server::RequestHandler::selectionKind(name) != server::RequestHandler::SelectionKind::None)
        return 0;
    const auto kind = handler.fileKind(server::RequestHandler::plantNumber(request.header.plant), name,
                                       request.header.plant);
    // Stored although no row of the allowed files names it, or beyond its kind's size.
    if (!kind || request.payload.size() > kind->maxBytes)
        std::abort();
    return kind->right;
}

// `before`: the connection as it was when the request came in; `changesBefore`: the database's
// change count then.
void checkReply(server::RequestHandler& handler, const server::Session& before, qint64 changesBefore,
                const wire::Frame& request, const server::HandlerResult& r)
{
    // One frame, as long as it announces, within what the workstation reads.
    wire::FrameDecoder decoder(wire::kMaxReplyPayload);
    const auto events = decoder.feed(r.reply);
    if (events.size() != 1 || events[0].kind != wire::FrameDecoder::Event::FrameReady || !decoder.idle())
        std::abort();
    if (!events[0].frame.header.overlongField.isEmpty())
        std::abort();
    if (r.delayMs < 0 || r.logon)
        std::abort();
    if (events[0].frame.header.status != QLatin1String("OK")) {
        // A refusal leaves the database as it was.
        if (scratch().db.totalChanges() != changesBefore)
            std::abort();
        return;
    }
    // No write without a log-on, and none below the level the rights table asks.
    const QString cmd = request.header.command;
    static const char* const writes[] = {req::kDayWrite,      req::kQuickEntryWrite, req::kMonthResultWrite,
                                         req::kYearStatisticsWrite, req::kFileWrite, req::kRemarksWrite,
                                         req::kSelectionDelete, req::kSelectionRename};
    for (const char* w : writes) {
        if (cmd != QLatin1String(w))
            continue;
        if (!before.loggedOn)
            std::abort();
        rechte::RightsTable rights;
        const auto table = scratch().db.file(server::kInstallation, QStringLiteral("RECHTE.VMR"));
        if (!table || !rechte::readFile(*table, rights).ok)
            rights.setAllLevels(1);
        if (const int right = neededRight(handler, request); right && !rights.allows(right, before.level))
            std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    Scratch& s = scratch();
    server::Session session;
    session.peer = QStringLiteral("192.0.2.7");
    if (const int who = data[0] % 5; who > 0) {
        session.loggedOn = true;
        session.level = who;
        session.user = who == 1 ? s.settings.defaultAdminName.toUpper() : QLatin1String(kUsers[who - 2].name);
    }
    const QByteArray bytes(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1));

    // A handler per input: what it caches of the rights must not outlive the rolled-back writes.
    server::RequestHandler handler(s.db, s.settings);
    wire::FrameDecoder decoder(wire::kMaxRequestPayload);
    try {
        s.db.transaction([&] {
            int frames = 0;
            for (const auto& ev : decoder.feed(bytes)) {
                // The server drops a connection that sends a bad header or too large a frame.
                if (ev.kind != wire::FrameDecoder::Event::FrameReady || ++frames > kMaxFrames)
                    break;
                const server::Session before = session;
                const qint64 changes = s.db.totalChanges();
                const server::HandlerResult r = handler.handle(session, ev.frame);
                checkReply(handler, before, changes, ev.frame, r);
                if (r.close)
                    break;
            }
            throw RollBack{};
        });
    } catch (const RollBack&) {
    }
    return 0;
}
