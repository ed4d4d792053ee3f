// The request codes both sides name through one table: the server answers exactly the
// workstation's requests listed there, the table itself is consistent, and each code's guards
// (plant, log-on, right, date) answer in their order with their German reasons.
#include "protocol/requestcodes.h"
#include "server/handler.h"
#include "server/serverlog.h"
#include "server/settings.h"
#include "server/storage.h"

#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

TEST(RequestCodes, ServerAnswersEveryRequestOfTheTableAndNothingElse)
{
    // answeredCodes returns a list, not a set, so a code the server answers twice survives here
    // and is caught by the size check at the end.
    const QStringList answered = server::RequestHandler::answeredCodes();
    QSet<QString> requests;
    for (const req::Code& c : req::codes())
        if (c.direction == req::Direction::Request)
            requests.insert(QString::fromLatin1(c.code));

    // Every answered code must be known to the table and be a Request. ASSERT_NE ends the test on
    // an unknown code, because c is dereferenced on the next line.
    for (const QString& code : answered) {
        const req::Code* c = req::find(code);
        ASSERT_NE(c, nullptr) << "the server answers " << code.toStdString() << ", which the protocol does not know";
        EXPECT_EQ(c->direction, req::Direction::Request) << code.toStdString() << " is a notice, not a request";
    }
    // This is the reverse direction: every Request row of the table needs a server row. Notices
    // such as XX were left out of requests, so the server need not answer them.
    for (const QString& code : requests)
        EXPECT_TRUE(answered.contains(code)) << "no server row for " << code.toStdString();
    // Building a QSet drops duplicates. For example, answered {"DR", "DI", "DR"} has size 3
    // against a set of size 2, and the check fails.
    EXPECT_EQ(answered.size(), QSet<QString>(answered.begin(), answered.end()).size()) << "a code with two rows";
}

TEST(RequestCodes, TableIsConsistent)
{
    QSet<QString> seen;
    for (const req::Code& c : req::codes()) {
        const QString code = QString::fromLatin1(c.code);
        EXPECT_EQ(code.size(), 2) << c.code;
        EXPECT_FALSE(seen.contains(code)) << "twice in the table: " << c.code;
        seen.insert(code);
        // This compares pointers, so find must return the table's own row for each code, not an
        // equal copy.
        EXPECT_EQ(req::find(code), &c);
        // A fixed file is only for codes that read one.
        if (c.file) {
            EXPECT_EQ(c.answered, req::Payload::File) << c.code;
        }
    }
    // A code missing from the table yields nullptr rather than a default row.
    EXPECT_EQ(req::find(u"ZZ"), nullptr);
    EXPECT_STREQ(req::fixedFile(u"CN"), "XNAM32.VMR");
    EXPECT_EQ(req::fixedFile(u"CX"), nullptr) << "CX reads the file named in the request";
    EXPECT_EQ(req::find(u"XX")->direction, req::Direction::Notice);
}

// What each code asks before its handler runs. The log-on codes are left out: they ask nothing
// (and hash).
struct Guards {
    const char* code;
    // The four guards, in the order the test below expects them to answer.
    bool plant, logOn, right, date;
};
// The test below also requires that every answered code appears here or among PP, PV and AN.
const Guards kGuards[] = {
    {"CA", true, false, false, false}, {"CN", true, false, false, false}, {"CG", true, false, false, false},
    {"CJ", true, false, false, false}, {"C1", true, false, false, false}, {"C2", true, false, false, false},
    {"CX", true, false, false, false}, {"RX", true, false, false, true},  {"RB", true, false, false, true},
    {"DI", true, false, false, false}, {"DR", true, false, false, true},  {"HR", true, false, false, true},
    {"DW", true, true, true, true},    {"DZ", true, true, true, true},    {"WM", true, true, true, true},
    {"WJ", true, true, true, true},    {"RM", true, false, false, true},  {"RJ", true, false, false, true},
    {"WX", true, false, false, false}, {"WB", true, true, true, true},    {"AL", true, true, true, false},
    {"AU", true, true, true, false},  {"AV", true, true, false, true},   {"DE", true, true, true, true},
    {"DK", true, true, true, true},
};

class RequestGuards : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        server::log::setQuiet(true); // every case is a refusal, each logged
        settings.dataDir = dir.path();
        db.open(dir.path());
        // The plant spans five days either side of day, so day is inside it. The check expects the
        // new plant to receive id 1.
        ASSERT_EQ(db.addPlant(QStringLiteral("Testwerk"), day.addDays(-5), day.addDays(5)), 1);
        // No rights table stored: every right is level 1's.
        db.putUser(QStringLiteral("CHEF"), 1, QByteArrayLiteral("-"));
        // GAST has level 4, the account used to trip the right guard. CHEF's level 1 passes it.
        db.putUser(QStringLiteral("GAST"), 4, QByteArrayLiteral("-"));
    }

    // The reason of the reply ("" for an "OK").
    QString reason(const char* code, const QString& plant, const QDate& date, const QString& user)
    {
        // A fresh session per call. It is logged on exactly when user is non-empty, so the empty
        // nobody means not logged on.
        server::Session session;
        session.peer = QStringLiteral("127.0.0.1");
        session.loggedOn = !user.isEmpty();
        session.user = user;
        wire::Frame f;
        const QString name = QStringLiteral("X.CxP");
        // The request goes through the real frame builder and header decoder. Every code gets the
        // name X.CxP, including codes that ignore the name.
        f.header = WireHeader::decode(wire::buildRequest(QLatin1String(code), plant, date, {}, name));
        const server::HandlerResult r = handler.handle(session, f);
        const WireHeader reply = WireHeader::decode(r.reply);
        // A refusal carries its reason in the reply header's name field.
        return reply.status == QLatin1String("OK") ? QString() : reply.name;
    }

    QTemporaryDir dir;
    server::ServerSettings settings;
    server::Storage db;
    // Members are built in declaration order, so db and settings exist before the handler takes
    // them.
    server::RequestHandler handler{db, settings};
    const QDate day{2030, 3, 10};
    // A default-constructed QDate is invalid; buildRequest sends it as an empty field.
    const QDate noDate; // sent as an empty field
    const QString chef = QStringLiteral("CHEF"), gast = QStringLiteral("GAST"), nobody;
};

// Each case pairs two faults, so the reason also shows which guard answers first.
TEST_F(RequestGuards, AnswerInTheirOrderWithTheirReasons)
{
    // p9 names a plant that was never added, while p1 is the one added in SetUp.
    const QString p1 = QStringLiteral("@_ANL1"), p9 = QStringLiteral("@_ANL9");
    QStringList covered{QStringLiteral("PP"), QStringLiteral("PV"), QStringLiteral("AN")};
    for (const Guards& g : kGuards) {
        SCOPED_TRACE(g.code);
        // Log-on codes start out covered because kGuards leaves them out.
        covered << QLatin1String(g.code);
        if (g.plant) {
            // This sends a missing plant with no log-on and no date, so the plant guard must
            // answer before the others.
            EXPECT_EQ(reason(g.code, p9, noDate, nobody), "Die Anlage @_ANL9 existiert nicht.");
        }
        if (g.logOn) {
            // An existing plant with no log-on and no date must be refused for the log-on before
            // the date is looked at.
            EXPECT_EQ(reason(g.code, p1, noDate, nobody), "Nicht angemeldet.");
        }
        if (g.right) {
            // Logged on as level 4 with no date, the right guard must answer before the date
            // guard.
            EXPECT_EQ(reason(g.code, p1, noDate, gast), "Sie haben keine ausreichenden Rechte !");
        }
        if (g.date) {
            EXPECT_EQ(reason(g.code, p1, noDate, chef), "Ungültiges Datum.");
        } else {
            // Codes without a date guard must not complain about the empty date. They may still
            // refuse for another reason.
            EXPECT_NE(reason(g.code, p1, noDate, chef), "Ungültiges Datum.");
        }
        if (!g.logOn && !g.right && g.plant) {
            // A code guarded only by the plant is not refused for lacking a log-on, even with no
            // one logged on.
            EXPECT_NE(reason(g.code, p1, day, nobody), "Nicht angemeldet.") << "reading needs no log-on";
        }
    }
    for (const QString& code : server::RequestHandler::answeredCodes())
        EXPECT_TRUE(covered.contains(code)) << "no guards listed for " << code.toStdString();
    EXPECT_EQ(reason("ZZ", p1, day, chef), "Unbekannter Befehl ZZ.");
    // A malformed plant id is refused as malformed, not as a plant that does not exist.
    EXPECT_EQ(reason("DR", QStringLiteral("@_ANL01"), day, chef), "Ungültige Anlagenkennung.");
}

} // namespace
