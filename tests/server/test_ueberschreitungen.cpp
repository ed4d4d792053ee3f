// The notice that names an effluent value above its permit value to every workstation working on
// that plant, and to no other.
#include "model/cp1252.h"
#include "model/dayrecord.h"
#include "support/demo_server.h"

#include <QDeadlineTimer>
#include <gtest/gtest.h>

namespace {

// The two demo plants: the write goes to P1, and P2 is the plant whose workstation must stay
// silent.
const QString P1 = QStringLiteral("@_ANL1");
const QString P2 = QStringLiteral("@_ANL2");
constexpr int kCsbAblauf = 39; // the demo's effluent COD

bool ok(const std::optional<wire::Frame>& f) { return f && f->header.status == QLatin1String("OK"); }

// Reads frames until one is an unsolicited "XX" frame with the wanted name, or the deadline
// passes. Any other frame read meanwhile is dropped. The wait handed to nextFrame is clamped to at
// least 1 ms, so a deadline about to expire never passes zero or a negative time.
std::optional<wire::Frame> notice(ServerClient& c, const char* kind, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        auto f = c.nextFrame(static_cast<int>(std::max<qint64>(1, deadline.remainingTime())));
        if (f && f->header.command == QLatin1String("XX") && f->header.name == QLatin1String(kind))
            return f;
    }
    return std::nullopt;
}

} // namespace

class Ueberschreitungen : public ::testing::Test {
protected:
    // One demo server serves the whole suite through the static srv. Each test only opens a fresh
    // client c in SetUp.
    static void SetUpTestSuite()
    {
        srv = demoServer();
        ASSERT_TRUE(srv) << demoServerLog().toStdString();
    }
    void SetUp() override
    {
        ASSERT_TRUE(srv && srv->running());
        ASSERT_TRUE(c.connectTo(srv->port()));
    }
    static inline ServerProcess* srv = nullptr;
    ServerClient c;
};

TEST_F(Ueberschreitungen, EffluentValueAboveItsPermitValueIsNamedToThePlantsWorkstations)
{
    ServerClient colleague, otherPlant;
    ASSERT_TRUE(colleague.connectTo(srv->port()));
    ASSERT_TRUE(otherPlant.connectTo(srv->port()));
    // Neither observer logs on. Each only asks DI for its own plant, and the test relies on that
    // request alone to tie the connection to P1 or P2.
    ASSERT_TRUE(ok(colleague.request("DI", P1, QDate::currentDate())));
    ASSERT_TRUE(ok(otherPlant.request("DI", P2, QDate::currentDate())));

    ASSERT_EQ(c.logon("agrclrv", "kiwam"), 1);
    const QDate day = QDate::currentDate().addDays(-5);
    const auto r = c.request("DR", P1, day);
    ASSERT_TRUE(ok(r));
    DayRecord rec;
    rec.fromBytes(r->payload);
    // The stored value is 97 against the permit value of 90 in the expected text below, so the
    // write crosses the limit.
    rec.setParam(kCsbAblauf, 97.0);
    ASSERT_TRUE(ok(c.request("DW", P1, day, rec.toBytes())));

    const auto n = notice(colleague, "WERT", 5000);
    ASSERT_TRUE(n);
    EXPECT_EQ(cp1252::decode(n->payload),
              QStringLiteral("Überwachungswert CSB 90 mg/l überschritten: 97 mg/l am %1").arg(day.toString(QStringLiteral("dd.MM.yyyy"))));
    // A shorter wait than above; the check only proves that nothing arrived within these 1.5
    // seconds.
    EXPECT_FALSE(notice(otherPlant, "WERT", 1500)) << "another plant's workstation is not concerned";

    // The same day stored again with the value unchanged names nothing anew.
    rec.setParam(kCsbAblauf - 1, 1.0);
    // The record now differs in another parameter but the COD value stays at 97. The second write
    // must not repeat the notice.
    ASSERT_TRUE(ok(c.request("DW", P1, day, rec.toBytes())));
    EXPECT_FALSE(notice(colleague, "WERT", 2000));
}
