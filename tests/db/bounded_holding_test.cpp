// What a server connection may hold, and for how long another waits for it: a session left
// inside a transaction is ended by the server, keep-alives are the program's own whatever
// way the connection was made, a table lock and the settling of a cut save wait a bounded
// time.
#include "db/concurrent_reads.h"
#include "db/db_error.h"
#include "db/failure_text.h"
#include "support/account_fixture.h"
#include "support/limits_change.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace {

using testsupport::AccountTest;
using testsupport::LimitsChange;

class BoundedHolding : public AccountTest
{
protected:
    void SetUp() override
    {
        AccountTest::SetUp();
        if (IsSkipped())
            return;
        if (conn().backend() != db::Backend::Postgres)
            GTEST_SKIP() << "server sessions only";
    }

    // Whether the server still runs the session of process `pid`.
    bool sessionRuns(qint64 pid)
    {
        return conn()
                   .scalar(QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE pid = ?"),
                           {pid})
                   .toInt()
               > 0;
    }
};

// Limits none of the defaults has, so that each is seen to come from the program.
void oddLimits(db::ServerLimits &l)
{
    l.idleInTransactionMs = 61000;
    l.keepAliveIdleSeconds = 71;
    l.keepAliveIntervalSeconds = 11;
    l.keepAliveCount = 7;
    l.serverUserTimeoutMs = 59000;
}

// The session's limits, as the server holds them, in its own units.
const char *const LimitsRead =
    "SELECT string_agg(name || '=' || setting, ' ' ORDER BY name) FROM pg_settings "
    "WHERE name IN ('idle_in_transaction_session_timeout', 'tcp_keepalives_idle', "
    "'tcp_keepalives_interval', 'tcp_keepalives_count', 'tcp_user_timeout')";

// Every way the program connects to a server: the set's connection, one opened again after
// the server ended its session, and the extra connections of concurrent reads.
TEST_F(BoundedHolding, EveryConnectionBoundsWhatItHolds)
{
    LimitsChange limits(oddLimits);
    auto c = accountSet().openAnother();
    // Keep-alives mean nothing on a local socket, where the server reads them as 0.
    const bool tcp = !c->scalar(QStringLiteral("SELECT inet_server_addr()")).isNull();
    const QString expected =
        tcp ? QStringLiteral("idle_in_transaction_session_timeout=61000 tcp_keepalives_count=7 "
                             "tcp_keepalives_idle=71 tcp_keepalives_interval=11 "
                             "tcp_user_timeout=59000")
            : QStringLiteral("idle_in_transaction_session_timeout=61000 tcp_keepalives_count=0 "
                             "tcp_keepalives_idle=0 tcp_keepalives_interval=0 "
                             "tcp_user_timeout=0");
    const QString read = QString::fromLatin1(LimitsRead);
    EXPECT_EQ(c->scalar(read).toString(), expected);

    ASSERT_TRUE(testsupport::endServerSession(*c, conn()));
    EXPECT_EQ(c->scalar(read).toString(), expected) << "opened again";

    std::vector<db::ConcurrentReads::Statement> statements(db::ConcurrentReads::MostAtOnce,
                                                           {read, {}});
    db::ConcurrentReads reads(*c, std::move(statements));
    EXPECT_GT(reads.ranElsewhere(), 0);
    for (int i = 0; i < reads.size(); ++i) {
        SCOPED_TRACE(i);
        db::RowStream rows = reads.rows(i);
        ASSERT_TRUE(rows.next());
        EXPECT_EQ(rows.toString(0), expected);
    }
}

// A workstation that stops inside a transaction (frozen, suspended) holds its locks only
// until the server ends its idle session: then another takes them, and the stopped one,
// when it comes back, is told its transaction was lost; nothing of it is stored.
TEST_F(BoundedHolding, ATransactionLeftIdleIsEndedAndItsLocksFreed)
{
    LimitsChange limits([](db::ServerLimits &l) { l.idleInTransactionMs = 500; });
    auto frozen = accountSet().openAnother();
    const qint64 pid = frozen->scalar(QStringLiteral("SELECT pg_backend_pid()")).toLongLong();
    frozen->beginWrite();
    frozen->lockTable(QStringLiteral("prindx"));
    frozen->execute(QStringLiteral("INSERT INTO ckbm (ckbm, ckmc) VALUES ('FROZEN', '停住')"));
    frozen->sendDeferred();
    // Generous: the server ends the session within its limit of half a second.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (sessionRuns(pid) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ASSERT_FALSE(sessionRuns(pid)) << "the idle session was never ended";

    auto other = accountSet().openAnother();
    {
        db::Transaction tx(*other);
        other->lockTable(QStringLiteral("prindx"));
        other->execute(QStringLiteral("INSERT INTO ckbm (ckbm, ckmc) VALUES ('OTHER', '其他')"));
        tx.commit();
    }
    EXPECT_THROW(frozen->commit(), db::DbError);
    EXPECT_FALSE(frozen->inTransaction());
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT string_agg(ckbm, ',' ORDER BY ckbm) "
                                           "FROM ckbm WHERE ckbm IN ('FROZEN', 'OTHER')"))
                  .toString(),
              QStringLiteral("OTHER"));
    // The connection serves the next transaction.
    db::Transaction tx(*frozen);
    frozen->execute(QStringLiteral("INSERT INTO ckbm (ckbm, ckmc) VALUES ('AGAIN', '再来')"));
    tx.commit();
}

// A table lock held by another transaction longer than the wait limit: the wait is given up
// as the busy failure, and the transaction stores nothing. The limit is the lock's alone:
// what follows the lock in the transaction waits as before.
TEST_F(BoundedHolding, ALockHeldLongerThanTheLimitIsGivenUp)
{
    LimitsChange limits([](db::ServerLimits &l) { l.tableLockWaitMs = 300; });
    auto holder = accountSet().openAnother();
    auto waiter = accountSet().openAnother();
    auto held = std::make_unique<db::Transaction>(*holder);
    holder->lockTable(QStringLiteral("prindx"));
    holder->sendDeferred();
    try {
        db::Transaction tx(*waiter);
        waiter->lockTable(QStringLiteral("prindx"));
        waiter->execute(QStringLiteral("INSERT INTO ckbm (ckbm, ckmc) VALUES ('WAITED', '等')"));
        tx.commit();
        ADD_FAILURE() << "the lock was taken beside its holder";
    } catch (const db::DbError &e) {
        EXPECT_EQ(db::failureKind(waiter->backend(), e.code(), e.message()),
                  db::FailureKind::Busy)
            << e.code().toStdString() << " " << e.message().toStdString();
    }
    held.reset();
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT count(*) FROM ckbm WHERE ckbm = 'WAITED'"))
                  .toInt(),
              0);
    db::Transaction tx(*waiter);
    waiter->lockTable(QStringLiteral("prindx"));
    EXPECT_EQ(waiter->scalar(QStringLiteral("SELECT current_setting('lock_timeout')")).toString(),
              QStringLiteral("0"));
    tx.commit();
}

// Ends the session of process `pid` after `after`, from a connection of its own, unless
// called off first: what a test that would otherwise wait for good waits at most.
class SessionEnder
{
public:
    SessionEnder(testsupport::AccountSet &set, qint64 pid, std::chrono::seconds after)
        : m_thread([this, &set, pid, after] {
            std::unique_lock<std::mutex> lock(m_mutex);
            if (m_calledOff.wait_for(lock, after, [this] { return m_off; }))
                return;
            auto c = set.openAnother();
            c->scalar(QStringLiteral("SELECT pg_terminate_backend(?)"), {pid});
        })
    {}
    ~SessionEnder()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_off = true;
        }
        m_calledOff.notify_all();
        m_thread.join();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_calledOff;
    bool m_off = false;
    std::thread m_thread;
};

// The settling of a cut save whose transaction still runs, holding its mark, on a session
// that cannot be ended from here: it waits the settle limit, then cannot tell; once that
// transaction has ended, it tells.
TEST_F(BoundedHolding, TheSettlingOfACutSaveWaitsABoundedTime)
{
    LimitsChange limits([](db::ServerLimits &l) { l.settleWaitMs = 300; });
    auto cut = accountSet().openAnother();
    const db::SaveMark mark{QStringLiteral("0123456789abcdef0123456789abcdef"), {}, 0, {}};
    const qint64 pid = cut->scalar(QStringLiteral("SELECT pg_backend_pid()")).toLongLong();
    cut->beginWrite();
    cut->execute(QStringLiteral("INSERT INTO jxc_save_mark (token) VALUES (?)"), {mark.token});
    cut->sendDeferred();
    {
        // Without a limit the settling would wait for this.
        SessionEnder ender(accountSet(), pid, std::chrono::seconds(20));
        EXPECT_EQ(conn().markOutcome(mark), db::CommitOutcome::Unknown);
    }
    cut->rollback();
    EXPECT_EQ(conn().markOutcome(mark), db::CommitOutcome::RolledBack);
}

} // namespace
