#include "db/concurrent_reads.h"
#include "db/failure_text.h"
#include "db/row_stream.h"
#include "db/schema_upgrade.h"
#include "support/account_fixture.h"
#include "support/own_server.h"

#include <QScopeGuard>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <thread>
#include <vector>

namespace {

using testsupport::AccountTest;

// The ways a computation reads, each answering the number of warehouses (three).
struct Way
{
    const char *name;
    std::function<qint64(db::Connection &)> read;
};

qint64 countRows(db::Rows rows)
{
    qint64 n = 0;
    while (rows.next())
        ++n;
    return n;
}

const Way Ways[] = {
    {"scalar", [](db::Connection &c) { return c.scalar("SELECT count(*) FROM ckbm").toLongLong(); }},
    {"kept statement",
     [](db::Connection &c) {
         return c.scalar("SELECT count(*) FROM ckbm WHERE ckbm <> ?", {"-"}).toLongLong();
     }},
    {"kept rows",
     [](db::Connection &c) {
         db::KeptRows rows = c.rows("SELECT ckbm FROM ckbm WHERE ckbm <> ?", {"-"});
         qint64 n = 0;
         while (rows.next())
             ++n;
         return n;
     }},
    {"rows", [](db::Connection &c) { return countRows(c.exec("SELECT ckbm FROM ckbm")); }},
    {"stream",
     [](db::Connection &c) {
         db::RowStream rows(c, "SELECT ckbm FROM ckbm");
         qint64 n = 0;
         while (rows.next())
             ++n;
         return n;
     }},
    {"reads at once",
     [](db::Connection &c) {
         db::ConcurrentReads reads(c, {{"SELECT count(*) FROM ckbm WHERE ckbm < ?", {"CK002"}},
                                       {"SELECT count(*) FROM ckbm WHERE ckbm >= ?", {"CK002"}}});
         qint64 n = 0;
         for (int i = 0; i < reads.size(); ++i) {
             db::RowStream rows = reads.rows(i);
             while (rows.next())
                 n += rows.toInt64(0);
         }
         return n;
     }},
    {"snapshot",
     [](db::Connection &c) {
         struct Snapshot
         {
             db::Connection &c;
             bool begun;
             ~Snapshot()
             {
                 if (begun)
                     c.endReadSnapshot();
             }
         } snapshot{c, c.beginReadSnapshot()};
         return c.scalar("SELECT count(*) FROM ckbm").toLongLong();
     }},
    {"write transaction",
     [](db::Connection &c) {
         // A save's round trips: the id lock with its read, then the answer; rolled back.
         qint64 n = -1;
         db::runInWriteTransaction(c, [&] {
             c.lockTable("ckbm");
             c.defer("UPDATE ckbm SET ckmc = ckmc WHERE ckbm = ?", {"CK001"});
             const auto rows = c.runTogether({{"SELECT count(*) FROM ckbm", {}, true}});
             n = rows.front().front().value(0).toLongLong();
             return false;
         });
         return n;
     }},
};

void addWarehouses(db::Connection &c)
{
    for (const char *code : {"CK001", "CK002", "CK003"})
        c.execute("INSERT INTO ckbm (ckbm, ckmc) VALUES (?, ?)", {code, QStringLiteral("仓")});
}

qint64 backendOf(db::Connection &c)
{
    return c.scalar("SELECT pg_backend_pid()").toLongLong();
}

// The first line of what a failure says.
QString said(const db::DbError &e)
{
    return e.message().section(QLatin1Char('\n'), 0, 0);
}

const QString ServerGone = db::failureSentence(db::FailureKind::ServerGone, db::Backend::Postgres);

class ReconnectTest : public AccountTest
{
protected:
    void SetUp() override
    {
        AccountTest::SetUp();
        if (IsSkipped())
            return;
        if (conn().backend() != db::Backend::Postgres)
            GTEST_SKIP() << "an embedded set has no server to lose";
        addWarehouses(conn());
    }
};

// Whatever way a read goes, the session the server ended under it is made again, with the
// session's settings and its statements prepared anew, and the read answers.
TEST_F(ReconnectTest, ReadsAfterTheServerEndedTheSession)
{
    auto other = accountSet().openAnother();
    for (const Way &way : Ways) {
        SCOPED_TRACE(way.name);
        // Each statement kept prepared on the session about to end.
        for (const Way &before : Ways)
            before.read(conn());
        const qint64 ended = backendOf(conn());
        ASSERT_TRUE(testsupport::endServerSession(conn(), *other));
        EXPECT_EQ(way.read(conn()), 3);
        EXPECT_NE(backendOf(conn()), ended);
        EXPECT_EQ(conn().scalar("SELECT current_setting('work_mem')").toString(),
                  QStringLiteral("32MB"));
    }
}

// A session ended inside a read snapshot ends the snapshot's reads: each says so, in the
// house's words, however many statements follow in the snapshot; the first read after the
// snapshot connects again.
TEST_F(ReconnectTest, ReadsCutInsideASnapshotSayWhy)
{
    auto other = accountSet().openAnother();
    for (const Way &way : Ways) {
        if (QByteArray(way.name) == "write transaction")
            continue;  // no write inside a snapshot
        SCOPED_TRACE(way.name);
        ASSERT_TRUE(conn().beginReadSnapshot());
        ASSERT_TRUE(testsupport::endServerSession(conn(), *other));
        for (int again = 0; again < 2; ++again) {
            try {
                way.read(conn());
                ADD_FAILURE() << "a read of an ended snapshot answered";
            } catch (const db::DbError &e) {
                EXPECT_EQ(said(e), ServerGone) << e.message().toStdString();
                EXPECT_TRUE(e.isConnectionLost()) << e.code().toStdString();
            }
        }
        conn().endReadSnapshot();
        EXPECT_EQ(way.read(conn()), 3);
    }
}

using Stage = db::Connection::CommitStage;

// Adds warehouse `code` in a transaction of its own: whether the commit said it was saved;
// a failure's text in `said`.
bool addWarehouse(db::Connection &c, const QString &code, QString *failure = nullptr,
                  db::SaveMark *unresolved = nullptr)
{
    try {
        db::Transaction tx(c);
        c.execute("INSERT INTO ckbm (ckbm, ckmc) VALUES (?, ?)", {code, QStringLiteral("新仓")});
        tx.commit();
        return true;
    } catch (const db::CommitUnresolvedError &e) {
        if (unresolved)
            *unresolved = e.mark();
        if (failure)
            *failure = e.message();
    } catch (const db::DbError &e) {
        if (failure)
            *failure = e.message();
    }
    return false;
}

// A COMMIT cut off with the connection says how it ended: cut before it was sent, the
// server undid the transaction; cut after the server committed, the commit stands. The
// next statement runs on a new session either way.
TEST_F(ReconnectTest, ACommitCutOffWithTheConnectionSaysWhetherItWasSaved)
{
    auto other = accountSet().openAnother();
    const struct
    {
        const char *name;
        Stage stage;
        bool saved;
    } cases[] = {
        {"session ended before the COMMIT was sent", Stage::BeforeSend, false},
        {"connection cut after the server committed", Stage::AfterSend, true},
    };
    int warehouses = 3;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString code = QStringLiteral("CK9%1").arg(int(c.stage));
        const qint64 session = backendOf(conn());
        bool cut = false;
        conn().setCommitHook([&](Stage stage) {
            if (stage != c.stage || cut)
                return;
            cut = true;
            if (stage == Stage::BeforeSend) {
                EXPECT_TRUE(testsupport::endServerSession(session, *other));
            } else {
                EXPECT_TRUE(testsupport::waitUntilCommitted(*other, conn().saveMark()));
                testsupport::cutClientConnection(conn());
            }
        });
        QString failure;
        EXPECT_EQ(addWarehouse(conn(), code, &failure), c.saved) << failure.toStdString();
        conn().setCommitHook({});
        EXPECT_TRUE(cut);
        if (!c.saved) {
            EXPECT_EQ(said(db::DbError(failure)), ServerGone) << failure.toStdString();
        }
        warehouses += c.saved ? 1 : 0;
        EXPECT_EQ(other->scalar("SELECT count(*) FROM ckbm WHERE ckbm = ?", {code}).toInt(),
                  c.saved ? 1 : 0);
        EXPECT_EQ(conn().scalar("SELECT count(*) FROM ckbm").toInt(), warehouses);
        EXPECT_NE(backendOf(conn()), session);
    }
}

// A transaction whose first round trip is its COMMIT (deferred writes only: nothing of it
// was answered before) is settled by its mark as any other: its answer lost after the server
// committed, the commit stands and nothing is sent again.
TEST_F(ReconnectTest, ATransactionOfDeferredWritesOnlyIsSettledByItsMark)
{
    auto other = accountSet().openAnother();
    bool cut = false;
    testsupport::loseCommitAnswer(conn(), *other, &cut);
    {
        db::Transaction tx(conn());
        conn().defer("INSERT INTO ckbm (ckbm, ckmc) VALUES (?, ?)", {"CK801", QStringLiteral("仓")});
        EXPECT_NO_THROW(tx.commit());
    }
    conn().setCommitHook({});
    EXPECT_TRUE(cut);
    EXPECT_EQ(other->scalar("SELECT count(*) FROM ckbm WHERE ckbm = 'CK801'").toInt(), 1);
    EXPECT_EQ(conn().scalar("SELECT count(*) FROM ckbm").toInt(), 4);
}

// A server the test runs for itself.
class OwnServerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (testsupport::testBackend() != db::Backend::Postgres)
            GTEST_SKIP() << "run with the server tests";
        m_server = std::make_unique<testsupport::OwnServer>();
        if (!m_server->available())
            GTEST_SKIP() << m_server->why().toStdString();
        m_conn = db::Connection::openPostgres(m_server->params(), QStringLiteral("postgres"));
        m_conn->execute("CREATE TABLE ckbm (ckbm varchar(20) PRIMARY KEY, ckmc varchar(40))");
        db::createSaveMarks(*m_conn);
        addWarehouses(*m_conn);
    }
    void TearDown() override
    {
        m_conn.reset();
        m_server.reset();
    }

    // Stops the server at the next COMMIT of the connection, at `stage`: after the server
    // committed (seen on `witness`, the answer never read: the connection went first) or
    // before the COMMIT was sent. *cut says whether it did; until the hook is taken off.
    void stopServerAtCommit(Stage at, db::Connection &witness, bool *cut)
    {
        db::Connection &c = *m_conn;
        m_conn->setCommitHook([this, at, &witness, &c, cut](Stage stage) {
            if (stage != at || *cut)
                return;
            *cut = true;
            if (stage == Stage::AfterSend) {
                EXPECT_TRUE(testsupport::waitUntilCommitted(witness, c.saveMark()));
                testsupport::cutClientConnection(c);
            }
            EXPECT_TRUE(m_server->stop());
        });
    }

    std::unique_ptr<testsupport::OwnServer> m_server;
    std::unique_ptr<db::Connection> m_conn;
};

// While the server is down every way of reading says so, in the house's words and never with
// nothing; after the server is back each reads again, on a new session.
TEST_F(OwnServerTest, ConnectionOutlivesTheServersRestart)
{
    db::Connection &c = *m_conn;
    for (const Way &way : Ways)
        EXPECT_EQ(way.read(c), 3) << way.name;
    ASSERT_TRUE(m_server->stop());
    for (const Way &way : Ways) {
        SCOPED_TRACE(way.name);
        try {
            way.read(c);
            ADD_FAILURE() << "a read answered with the server down";
        } catch (const db::DbError &e) {
            EXPECT_EQ(said(e), ServerGone) << e.message().toStdString();
            EXPECT_TRUE(e.isConnectionLost()) << e.code().toStdString();
        }
    }
    ASSERT_TRUE(m_server->start()) << m_server->why().toStdString();
    for (const Way &way : Ways)
        EXPECT_EQ(way.read(c), 3) << way.name;
}

// A save cut by the server's stop is not taken for saved and says why; tried again while the
// server is down it is refused at once; once the server is back the same save is saved.
TEST_F(OwnServerTest, SaveCutByTheStopSavesAfterTheRestart)
{
    db::Connection &c = *m_conn;
    const auto save = [&] {
        return db::runInWriteTransaction(c, [&] {
            c.lockTable("ckbm");
            c.defer("INSERT INTO ckbm (ckbm, ckmc) VALUES (?, ?)", {"CK004", QStringLiteral("新仓")});
            return c.runTogether({{"SELECT count(*) FROM ckbm", {}, true}})
                       .front().front().value(0).toInt() == 4;
        });
    };
    const auto refused = [&](const std::function<void()> &act, const QString &sentence) {
        try {
            act();
            ADD_FAILURE() << "saved with the server down";
        } catch (const db::DbError &e) {
            EXPECT_EQ(said(e), sentence) << e.message().toStdString();
        }
    };
    {
        db::Transaction tx(c);
        c.execute("INSERT INTO ckbm (ckbm, ckmc) VALUES (?, ?)", {"CK004", QStringLiteral("新仓")});
        ASSERT_TRUE(m_server->stop());
        // Whether the server took the COMMIT before it stopped is for it to say, later.
        refused([&] { tx.commit(); },
                db::CommitUnresolvedError(db::SaveMark{}, db::DbError({})).message());
    }
    EXPECT_FALSE(c.inTransaction());
    refused([&] { save(); }, ServerGone);
    ASSERT_TRUE(m_server->start()) << m_server->why().toStdString();
    EXPECT_TRUE(save());
    EXPECT_EQ(c.scalar("SELECT count(*) FROM ckbm").toInt(), 4);
}

// A COMMIT cut off by the server's stop, with the server away, cannot be said saved or not:
// the commit says so, and once the server is back it tells how the transaction ended, as
// it did, committed or undone.
TEST_F(OwnServerTest, ACommitCutByTheStopIsToldOnceTheServerIsBack)
{
    db::Connection &c = *m_conn;
    const struct
    {
        const char *name;
        Stage stage;
        db::CommitOutcome outcome;
    } cases[] = {
        {"stopped after the server committed", Stage::AfterSend, db::CommitOutcome::Committed},
        {"stopped before the COMMIT was sent", Stage::BeforeSend, db::CommitOutcome::RolledBack},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.name);
        const QString code = QStringLiteral("CK9%1").arg(int(k.stage));
        auto other = db::Connection::openPostgres(m_server->params(), QStringLiteral("postgres"));
        bool cut = false;
        stopServerAtCommit(k.stage, *other, &cut);
        QString failure;
        db::SaveMark mark;
        EXPECT_FALSE(addWarehouse(c, code, &failure, &mark));
        c.setCommitHook({});
        EXPECT_TRUE(cut);
        ASSERT_TRUE(mark.isValid()) << failure.toStdString();
        EXPECT_EQ(failure, db::CommitUnresolvedError(mark, db::DbError({})).message());
        EXPECT_EQ(c.markOutcome(mark), db::CommitOutcome::Unknown);
        ASSERT_TRUE(m_server->start()) << m_server->why().toStdString();
        EXPECT_EQ(c.markOutcome(mark), k.outcome);
        EXPECT_EQ(c.scalar("SELECT count(*) FROM ckbm WHERE ckbm = ?", {code}).toInt(),
                  k.outcome == db::CommitOutcome::Committed ? 1 : 0);
    }
}

// A write outside a transaction whose COMMIT was cut as the server went away: the operator
// is told that it may have been saved; the same write once the server is back asks its mark
// first and is not done twice.
TEST_F(OwnServerTest, AWriteCutAsTheServerWentAwayIsNotDoneTwice)
{
    db::Connection &c = *m_conn;
    auto other = db::Connection::openPostgres(m_server->params(), QStringLiteral("postgres"));
    bool cut = false;
    testsupport::loseCommitAnswer(c, *other, &cut, [&] { return m_server->stop(); });
    const QVariantList values{"CK077", QStringLiteral("新仓")};
    try {
        c.execute("INSERT INTO ckbm (ckbm, ckmc) VALUES (?, ?)", values);
        ADD_FAILURE() << "told done while the server could not say";
    } catch (const db::CommitUnresolvedError &e) {
        EXPECT_EQ(e.message(), db::LostWriteMessage);
    }
    c.setCommitHook({});
    EXPECT_TRUE(cut);
    ASSERT_TRUE(m_server->start()) << m_server->why().toStdString();
    EXPECT_EQ(c.execute("INSERT INTO ckbm (ckbm, ckmc) VALUES (?, ?)", values), 1);
    EXPECT_EQ(c.scalar("SELECT count(*) FROM ckbm WHERE ckbm = 'CK077'").toInt(), 1);
}

// A write outside a transaction cut at its COMMIT as the server went away is settled by the
// first statement once the server answers, which tells the operator how it ended; the same
// write made after that (a second taxi ride of the same amount on the same day) is a write
// of its own and is stored.
TEST_F(OwnServerTest, ACutWriteIsSettledAtTheFirstChanceAndThenForgotten)
{
    db::Connection &c = *m_conn;
    c.execute("CREATE TABLE rides (amount NUMERIC(12, 2) NOT NULL)");
    QStringList told;
    db::setCutWriteReport([&](const QString &text) { told << text; });
    const auto noReport = qScopeGuard([] { db::setCutWriteReport({}); });
    const struct
    {
        const char *name;
        Stage stage;
        QString told;
        int rides;
    } cases[] = {
        {"stopped after the server committed", Stage::AfterSend, db::CutWriteStoredMessage, 2},
        {"stopped before the COMMIT was sent", Stage::BeforeSend, db::CutWriteNotStoredMessage,
         1},
    };
    const QString ride = QStringLiteral("INSERT INTO rides (amount) VALUES (?)");
    for (const auto &k : cases) {
        SCOPED_TRACE(k.name);
        c.execute("DELETE FROM rides");
        told.clear();
        auto other = db::Connection::openPostgres(m_server->params(), QStringLiteral("postgres"));
        bool cut = false;
        stopServerAtCommit(k.stage, *other, &cut);
        EXPECT_THROW(c.execute(ride, {50.0}), db::CommitUnresolvedError);
        c.setCommitHook({});
        EXPECT_TRUE(cut);
        other.reset();
        ASSERT_TRUE(m_server->start()) << m_server->why().toStdString();
        EXPECT_TRUE(told.isEmpty());
        // Any statement settles it, and says how it ended.
        EXPECT_EQ(c.scalar("SELECT count(*) FROM ckbm").toInt(), 3);
        EXPECT_EQ(told, QStringList{k.told});
        EXPECT_EQ(c.execute(ride, {50.0}), 1);
        EXPECT_EQ(c.scalar("SELECT count(*) FROM rides").toInt(), k.rides);
        EXPECT_EQ(told.size(), 1);
    }
}

// A save whose answer was lost is settled by its mark however long after: the marks of cut
// saves outlive a day of other workstations' commits, and a mark too old to be sure of is
// never taken for a save that did not happen.
TEST_F(OwnServerTest, AMarkSettledDaysAfterItsSaveTellsTheTruth)
{
    db::Connection &c = *m_conn;
    auto other = db::Connection::openPostgres(m_server->params(), QStringLiteral("postgres"));
    bool cut = false;
    stopServerAtCommit(Stage::AfterSend, *other, &cut);
    db::SaveMark mark;
    EXPECT_FALSE(addWarehouse(c, QStringLiteral("CK901"), nullptr, &mark));
    c.setCommitHook({});
    ASSERT_TRUE(cut);
    ASSERT_TRUE(mark.isValid());
    ASSERT_TRUE(m_server->start()) << m_server->why().toStdString();

    // Two days pass; another workstation commits, dropping the marks it may drop.
    other = db::Connection::openPostgres(m_server->params(), QStringLiteral("postgres"));
    other->execute("UPDATE jxc_save_mark SET made = now() - interval '2 days'");
    EXPECT_TRUE(addWarehouse(*other, QStringLiteral("CK902")));
    EXPECT_EQ(c.markOutcome(mark), db::CommitOutcome::Committed);
    EXPECT_EQ(c.scalar("SELECT count(*) FROM ckbm WHERE ckbm = 'CK901'").toInt(), 1);

    // A mark that is not there: proof that its save never came, unless it is so old that
    // it may have been dropped for its age.
    db::SaveMark lost = mark;
    lost.token = QStringLiteral("00000000000000000000000000000abc");
    lost.made = std::chrono::steady_clock::now()
                - std::chrono::hours(24 * (db::SaveMarkTrustedDays + 1));
    EXPECT_EQ(c.markOutcome(lost), db::CommitOutcome::Unknown);
    lost.made = std::chrono::steady_clock::now();
    EXPECT_EQ(c.markOutcome(lost), db::CommitOutcome::RolledBack);
}

// The marks of answered commits are dropped by their own workstation with its next commit:
// they do not pile up for weeks.
TEST_F(OwnServerTest, AnsweredMarksAreDroppedByTheirWorkstation)
{
    db::Connection &c = *m_conn;
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(addWarehouse(c, QStringLiteral("CK8%1").arg(i)));
    EXPECT_EQ(c.scalar("SELECT count(*) FROM jxc_save_mark").toInt(), 1);
}

// Listens on a port and never answers: a server host that has stopped answering.
class SilentListener
{
public:
    explicit SilentListener(int port)
    {
        m_socket = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        const int yes = 1;
        ::setsockopt(m_socket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(quint16(port));
        m_listening = ::bind(m_socket, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0
                      && ::listen(m_socket, 16) == 0;
    }
    ~SilentListener()
    {
        for (const int c : m_taken)
            ::close(c);
        ::close(m_socket);
    }
    bool listening() const { return m_listening; }
    // The connections that knocked since the last call.
    int knocks()
    {
        int n = 0;
        for (int c; (c = ::accept(m_socket, nullptr, nullptr)) >= 0; ++n)
            m_taken.push_back(c);
        return n;
    }

private:
    int m_socket = -1;
    bool m_listening = false;
    std::vector<int> m_taken;
};

// A server host that has stopped answering costs one wait for the connection's time-out;
// the actions right after it are told at once, without knocking at the server again.
TEST_F(OwnServerTest, AServerThatDoesNotAnswerIsNotWaitedForAgainAtOnce)
{
    db::Connection &c = *m_conn;
    const int port = m_server->params().port;
    ASSERT_TRUE(m_server->stop());
    SilentListener silent(port);
    ASSERT_TRUE(silent.listening());
    for (int action = 0; action < 3; ++action) {
        SCOPED_TRACE(action);
        try {
            c.scalar("SELECT count(*) FROM ckbm");
            ADD_FAILURE() << "a read answered with the server down";
        } catch (const db::DbError &e) {
            EXPECT_EQ(said(e), ServerGone) << e.message().toStdString();
        }
        EXPECT_EQ(silent.knocks(), action == 0 ? 1 : 0);
    }
}

} // namespace
