#include "db/connection.h"
#include "db/db_error.h"
#include "support/account_fixture.h"

#include <QSqlQuery>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>

using testsupport::AccountTest;

namespace {

class WriteTransactionTest : public AccountTest
{
protected:
    int warehouses() { return conn().scalar("SELECT count(*) FROM ckbm").toInt(); }
    void addWarehouse(db::Connection &c, const char *code)
    {
        c.execute("INSERT INTO ckbm (ckbm, ckmc) VALUES (?, ?)", {code, "仓库"});
    }
};

// A caller that catches a failed statement and goes on must not see its save reported as
// done: on the server the whole transaction is gone, on SQLite it is incomplete.
TEST_F(WriteTransactionTest, CommitAfterCaughtFailureThrowsAndKeepsNothing)
{
    db::Transaction tx(conn());
    addWarehouse(conn(), "CK001");
    EXPECT_THROW(addWarehouse(conn(), "CK001"), db::DbError);
    EXPECT_THROW(tx.commit(), db::DbError);
    EXPECT_FALSE(conn().inTransaction());
    EXPECT_EQ(warehouses(), 0);

    // The connection is sound for the next save.
    db::Transaction next(conn());
    addWarehouse(conn(), "CK002");
    next.commit();
    EXPECT_EQ(warehouses(), 1);
}

// A statement run past the connection (straight on the driver) still aborts a server
// transaction; the server then answers COMMIT with a rollback, which must not pass.
TEST_F(WriteTransactionTest, ServerRollbackAtCommitIsAnError)
{
    if (conn().backend() != db::Backend::Postgres)
        GTEST_SKIP() << "SQLite keeps a transaction open after a failed statement";
    db::Transaction tx(conn());
    addWarehouse(conn(), "CK001");
    QSqlQuery raw(conn().database());
    EXPECT_FALSE(raw.exec("INSERT INTO ckbm (ckbm, ckmc) VALUES ('CK001', 'x')"));
    EXPECT_THROW(tx.commit(), db::DbError);
    EXPECT_FALSE(conn().inTransaction());
    EXPECT_EQ(warehouses(), 0);
}

TEST_F(WriteTransactionTest, BodyDecidesBetweenCommitAndRollback)
{
    EXPECT_TRUE(db::runInWriteTransaction(conn(), [&] {
        addWarehouse(conn(), "CK001");
        return true;
    }));
    EXPECT_FALSE(db::runInWriteTransaction(conn(), [&] {
        addWarehouse(conn(), "CK002");
        return false;  // a refusal
    }));
    EXPECT_THROW(db::runInWriteTransaction(conn(), [&]() -> bool {
        addWarehouse(conn(), "CK003");
        throw std::runtime_error("not a database failure");
    }), std::runtime_error);
    EXPECT_FALSE(conn().inTransaction());
    EXPECT_EQ(warehouses(), 1);

    // Inside an open transaction the caller's transaction would end early: refused.
    db::Transaction outer(conn());
    EXPECT_THROW(db::runInWriteTransaction(conn(), [] { return true; }), db::DbError);
    EXPECT_TRUE(conn().inTransaction());
}

// Only deadlocks and serialization failures run the body again, a bounded number of times.
TEST_F(WriteTransactionTest, RetriesOnlyTransientFailuresAndGivesUp)
{
    struct Case
    {
        const char *code;
        int attempts;
        int expectedRuns;
    };
    const Case cases[] = {
        {"40P01", 5, 5},  // deadlock
        {"40001", 3, 3},  // serialization failure
        {"23505", 5, 1},  // duplicate key: the same again fails the same way
        {"", 5, 1},
    };
    for (const Case &c : cases) {
        int runs = 0;
        try {
            db::runInWriteTransaction(conn(), [&]() -> bool {
                ++runs;
                addWarehouse(conn(), "CK001");
                throw db::DbError("failed", {}, c.code);
            }, c.attempts);
            ADD_FAILURE() << c.code << ": no error";
        } catch (const db::DbError &e) {
            EXPECT_EQ(e.code(), c.code);
        }
        EXPECT_EQ(runs, c.expectedRuns) << c.code;
        EXPECT_FALSE(conn().inTransaction());
        EXPECT_EQ(warehouses(), 0);
    }

    // A transient failure followed by a clean run commits once.
    int runs = 0;
    EXPECT_TRUE(db::runInWriteTransaction(conn(), [&] {
        addWarehouse(conn(), "CK001");
        if (++runs == 1)
            throw db::DbError("deadlock", {}, "40P01");
        return true;
    }));
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(warehouses(), 1);
}

// Two workstations change the same two rows in opposite orders. On the server the first
// run of one of them deadlocks; it is run again and both saves are committed.
TEST_F(WriteTransactionTest, OppositeOrdersBothCommit)
{
    conn().execute("INSERT INTO wldwbm (dwbm, dwmc, qmys) VALUES ('CT1', 'a', 0)");
    conn().execute("INSERT INTO wldwbm (dwbm, dwmc, qmys) VALUES ('CT2', 'b', 0)");

    std::atomic<int> firstRowsTaken{0};
    std::atomic<int> runs{0};
    const auto workstation = [&](const char *first, const char *second, std::string &failure) {
        try {
            auto c = accountSet().openAnother();
            bool firstRun = true;
            const bool saved = db::runInWriteTransaction(*c, [&] {
                ++runs;
                const QString sql = "UPDATE wldwbm SET qmys = qmys + 1 WHERE dwbm = ?";
                c->execute(sql, {first});
                if (firstRun && c->backend() == db::Backend::Postgres) {
                    // Wait until the other workstation holds its first row (on SQLite
                    // it cannot: it waits for this whole transaction).
                    firstRun = false;
                    ++firstRowsTaken;
                    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(3);
                    while (firstRowsTaken < 2 && std::chrono::steady_clock::now() < until)
                        std::this_thread::sleep_for(std::chrono::milliseconds(5));
                }
                c->execute(sql, {second});
                return true;
            });
            if (!saved)
                failure = "refused";
        } catch (const std::exception &e) {
            failure = e.what();
        }
    };
    std::string failureA, failureB;
    std::thread a(workstation, "CT1", "CT2", std::ref(failureA));
    std::thread b(workstation, "CT2", "CT1", std::ref(failureB));
    a.join();
    b.join();

    EXPECT_EQ(failureA, "");
    EXPECT_EQ(failureB, "");
    EXPECT_EQ(conn().scalar("SELECT sum(qmys) FROM wldwbm WHERE qmys = 2").toInt(), 4);
    if (conn().backend() == db::Backend::Postgres) {
        EXPECT_EQ(runs.load(), 3);  // the deadlock victim ran twice
    }
}

// A write that waits past the busy time-out tells the user plainly what happened.
TEST_F(WriteTransactionTest, SqliteBusyTimeOutHasOurMessage)
{
    if (conn().backend() != db::Backend::Sqlite)
        GTEST_SKIP() << "busy time-outs are SQLite's";
    db::Transaction holder(conn());
    addWarehouse(conn(), "CK001");
    auto other = db::Connection::openSqlite(accountSet().path(), 50);
    try {
        db::runInWriteTransaction(*other, [] { return true; });
        FAIL() << "the second writer did not wait";
    } catch (const db::DbError &e) {
        EXPECT_EQ(e.message(), db::dataBusyMessage());
        EXPECT_EQ(e.message(), QStringLiteral("数据正忙，请稍后再试。"));
    }
    EXPECT_FALSE(other->inTransaction());
}

} // namespace

namespace {

// Reads made ahead ride with the transaction's next round trip: asked for in order they are
// answered as the server read them then, without another statement (a row that another
// workstation committed since is not among them); asked again, or after anything else ran
// on the connection, they run anew and see what is there now, the transaction's own writes
// included.
TEST_F(WriteTransactionTest, ReadAheadAnswersOnceAndOnlyWhileNothingElseRan)
{
    const QString count = "SELECT count(*) FROM ckbm WHERE ckmc = ?";
    const QString names = "SELECT ckbm FROM ckbm WHERE ckmc = ? ORDER BY ckbm";
    addWarehouse(conn(), "CK001");
    auto other = accountSet().openAnother();
    const bool server = conn().backend() == db::Backend::Postgres;

    db::Transaction tx(conn());
    conn().readAhead({{count, {"仓库"}, true}, {names, {"仓库"}, true}});
    EXPECT_EQ(conn().runTogether({{"SELECT 1", {}, true}}).at(0).at(0).at(0).toInt(), 1);
    if (server)
        addWarehouse(*other, "CK002");
    // In the order read: the state at the round trip.
    EXPECT_EQ(conn().scalar(count, {"仓库"}).toInt(), 1);
    const auto kept = conn().runTogether({{names, {"仓库"}, true}});
    ASSERT_EQ(kept.size(), 1u);
    ASSERT_EQ(kept[0].size(), 1u);
    EXPECT_EQ(kept[0][0].at(0).toString(), "CK001");
    // Asked again: run now.
    EXPECT_EQ(conn().scalar(count, {"仓库"}).toInt(), server ? 2 : 1);

    // A write in between: the read runs after it.
    conn().readAhead({{count, {"仓库"}, true}});
    conn().runTogether({{"SELECT 1", {}, true}});
    conn().defer("INSERT INTO ckbm (ckbm, ckmc) VALUES ('CK003', '仓库')");
    EXPECT_EQ(conn().scalar(count, {"仓库"}).toInt(), server ? 3 : 2);

    // Another statement first, or other values: nothing read ahead is taken.
    conn().readAhead({{count, {"仓库"}, true}, {names, {"仓库"}, true}});
    conn().runTogether({{"SELECT 1", {}, true}});
    conn().execute("UPDATE ckbm SET ckmc = '总仓' WHERE ckbm = 'CK001'");
    EXPECT_EQ(conn().scalar(count, {"仓库"}).toInt(), server ? 2 : 1);
    conn().readAhead({{count, {"仓库"}, true}});
    conn().runTogether({{"SELECT 1", {}, true}});
    EXPECT_EQ(conn().scalar(count, {"总仓"}).toInt(), 1);
    tx.commit();
}

} // namespace
