// The database layer on its own: transactions within transactions, statements kept prepared
// across calls, and the stamp that tells cached rights and users when to be read again.
#include "model/dayrecord.h"
#include "server/storage.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <functional>
#include <stdexcept>

using server::Storage;

namespace {

DayRecord dayWith(const QDate& d, double v1)
{
    DayRecord r;
    r.setDate(d);
    r.setParam(1, v1);
    return r;
}

class StorageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        db.open(dir.path());
        plant = db.addPlant(QStringLiteral("Testwerk"), first, first.addDays(9));
    }

    QTemporaryDir dir;
    Storage db;
    int plant = 0;
    const QDate first{2030, 3, 1};
};

// Requests answered together share one commit; one of them that fails must take only its own
// changes with it — a day's history without the day, or half a request, must never be stored.
TEST_F(StorageTest, AFailedInnerTransactionTakesOnlyItsOwnChanges)
{
    const server::ChangeSource who{QStringLiteral("CHEF"), QStringLiteral("127.0.0.1"), QStringLiteral("DW")};
    db.transaction([&] {
        db.putDayRecorded(plant, first, dayWith(first, 1.5), who);
        EXPECT_THROW(db.transaction([&] {
            db.putDayRecorded(plant, first.addDays(1), dayWith(first.addDays(1), 2.5), who);
            db.putFile(plant, QStringLiteral("A.TXT"), "halb");
            throw std::runtime_error("Abbruch");
        }),
                     std::runtime_error);
        db.transaction([&] { db.putFile(plant, QStringLiteral("B.TXT"), "ganz"); });
    });

    EXPECT_EQ(db.day(plant, first)->param(1), 1.5);
    EXPECT_EQ(db.day(plant, first.addDays(1))->param(1), kMissing);
    EXPECT_FALSE(db.file(plant, QStringLiteral("A.TXT")).has_value());
    EXPECT_EQ(db.file(plant, QStringLiteral("B.TXT")).value_or(""), "ganz");
    server::HistoryQuery q;
    q.plant = plant;
    const auto history = db.history(q);
    ASSERT_EQ(history.size(), 1u);
    EXPECT_EQ(history[0].day, first);
}

TEST_F(StorageTest, AFailedOuterTransactionKeepsNothing)
{
    EXPECT_THROW(db.transaction([&] {
        db.transaction([&] { db.putDay(plant, first, dayWith(first, 7.0)); });
        throw std::runtime_error("Abbruch");
    }),
                 std::runtime_error);
    EXPECT_EQ(db.day(plant, first)->param(1), kMissing);
    // And the connection is usable afterwards.
    db.putDay(plant, first, dayWith(first, 8.0));
    EXPECT_EQ(db.day(plant, first)->param(1), 8.0);
}

TEST_F(StorageTest, KeptStatementsSeeEveryChangeAndServeNestedUse)
{
    for (int i = 0; i < 3; ++i) {
        db.putDay(plant, first, dayWith(first, i));
        EXPECT_EQ(db.day(plant, first)->param(1), i);
        const auto bytes = db.dayBytes(plant, first);
        ASSERT_TRUE(bytes.has_value());
        EXPECT_EQ(*bytes, dayWith(first, i).toBytes());
    }
    EXPECT_FALSE(db.dayBytes(plant, first.addDays(-1)).has_value());
    EXPECT_FALSE(db.dayBytes(plant + 1, first).has_value());
    // Locking rewrites each day while it walks the plant's days: queries within queries.
    db.setLockedUntil(plant, first.addDays(2));
    EXPECT_EQ(db.day(plant, first.addDays(2))->v[DayRecord::kLockElement], DayRecord::kLockMarker);
    EXPECT_EQ(db.day(plant, first.addDays(3))->v[DayRecord::kLockElement], kMissing);
}

// What is derived from users and files (the rights table, a user's level) is kept only while
// this stamp stays; an administrator's command writes through a connection of its own.
TEST_F(StorageTest, SettingsStampMovesWithUsersAndFilesFromAnyConnection)
{
    Storage admin;
    admin.open(dir.path());
    struct Case {
        const char* what;
        std::function<void()> change;
        bool moves;
    };
    const Case cases[] = {
        {"day written here", [&] { db.putDay(plant, first, dayWith(first, 3.0)); }, false},
        {"file written here", [&] { db.putFile(0, QStringLiteral("RECHTE.VMR"), "x"); }, true},
        {"user written here", [&] { db.putUser(QStringLiteral("MEIER"), 3, "h"); }, true},
        {"user written elsewhere", [&] { admin.putUser(QStringLiteral("MEIER"), 2, "h"); }, true},
        {"user deleted elsewhere", [&] { admin.deleteUser(QStringLiteral("MEIER")); }, true},
        {"file written elsewhere", [&] { admin.putFile(0, QStringLiteral("RECHTE.VMR"), "y"); }, true},
        {"nothing", [] {}, false},
    };
    for (const Case& c : cases) {
        const quint64 before = db.settingsStamp();
        c.change();
        EXPECT_EQ(db.settingsStamp() != before, c.moves) << c.what;
    }
}

} // namespace
