#include "db/db_error.h"
#include "support/account_fixture.h"

#include <QDate>

#include <atomic>
#include <thread>

using testsupport::AccountTest;

namespace {

class ConnectionTest : public AccountTest {};

TEST_F(ConnectionTest, RolledBackTransactionLeavesNothing)
{
    {
        db::Transaction tx(conn());
        conn().execute("INSERT INTO ckbm (ckbm, ckmc) VALUES (?, ?)", {"CK001", "总仓"});
        conn().execute("INSERT INTO ckbm (ckbm, ckmc) VALUES (?, ?)", {"CK002", "门店"});
        // Leaving the scope without commit rolls back.
    }
    EXPECT_EQ(conn().scalar("SELECT count(*) FROM ckbm").toInt(), 0);
    EXPECT_FALSE(conn().inTransaction());
}

TEST_F(ConnectionTest, ErrorInsideTransactionThrowsAndRollsBackWhole)
{
    try {
        db::Transaction tx(conn());
        conn().execute("INSERT INTO ckbm (ckbm, ckmc) VALUES (?, ?)", {"CK001", "总仓"});
        conn().execute("INSERT INTO ckbm (ckbm, ckmc) VALUES (?, ?)", {"ck001", "重复"});
        tx.commit();
        FAIL() << "duplicate key was accepted";
    } catch (const db::DbError &) {
    }
    EXPECT_EQ(conn().scalar("SELECT count(*) FROM ckbm").toInt(), 0);
}

TEST_F(ConnectionTest, ValuesAreBoundNeverSpliced)
{
    const QString hostile = "x'); DELETE FROM xtpz; --";
    conn().execute("INSERT INTO ckbm (ckbm, ckmc) VALUES (?, ?)", {"CK001", hostile});
    EXPECT_EQ(conn().scalar("SELECT ckmc FROM ckbm WHERE ckbm = ?", {"CK001"}).toString(), hostile);
    EXPECT_EQ(conn().scalar("SELECT count(*) FROM xtpz").toInt(), 1);
}

TEST_F(ConnectionTest, DatesRoundTripWithoutTime)
{
    conn().execute("INSERT INTO prindx (id, djlx, djbh, rq) VALUES (?, ?, ?, ?)",
                   {1, 4, "XS-2008-03-05-1", QDate(2008, 3, 5)});
    EXPECT_EQ(db::toDate(conn().scalar("SELECT rq FROM prindx WHERE id = 1")), QDate(2008, 3, 5));
    EXPECT_EQ(conn().scalar("SELECT count(*) FROM prindx WHERE rq >= ? AND rq <= ?",
                            {QDate(2008, 3, 5), QDate(2008, 3, 5)}).toInt(), 1);
    EXPECT_TRUE(conn().scalar("SELECT skrq FROM prindx WHERE id = 1").isNull());
}

TEST_F(ConnectionTest, NestedTransactionIsRefused)
{
    db::Transaction tx(conn());
    EXPECT_THROW(conn().beginWrite(), db::DbError);
}

// Two workstations saving at once: the second taker of max(id)+1 waits for the first
// commit and so never reads the same id.
TEST_F(ConnectionTest, TwoConnectionsTakingNextIdGetDifferentIds)
{
    std::atomic<bool> firstHoldsLock{false};
    std::atomic<bool> secondDone{false};
    qint64 firstId = 0;
    qint64 secondId = 0;
    bool secondFinishedBeforeFirstCommit = false;

    std::thread first([&] {
        auto c = accountSet().openAnother();
        db::Transaction tx(*c);
        c->lockTable("prindx");
        firstId = c->nextId("prindx");
        c->execute("INSERT INTO prindx (id, djlx) VALUES (?, 4)", {firstId});
        firstHoldsLock = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        secondFinishedBeforeFirstCommit = secondDone.load();
        tx.commit();
    });
    std::thread second([&] {
        while (!firstHoldsLock)
            std::this_thread::yield();
        auto c = accountSet().openAnother();
        db::Transaction tx(*c);
        c->lockTable("prindx");
        secondId = c->nextId("prindx");
        c->execute("INSERT INTO prindx (id, djlx) VALUES (?, 4)", {secondId});
        tx.commit();
        secondDone = true;
    });
    first.join();
    second.join();

    EXPECT_EQ(firstId, 1);
    EXPECT_EQ(secondId, 2);
    EXPECT_FALSE(secondFinishedBeforeFirstCommit);
    EXPECT_EQ(conn().scalar("SELECT count(*) FROM prindx").toInt(), 2);
}

} // namespace
