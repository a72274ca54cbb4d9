#include "db/concurrent_reads.h"
#include "db/sqlite_readers.h"
#include "support/account_fixture.h"

#include <QDate>
#include <QFileInfo>
#include <QSqlQuery>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

namespace {

using ConcurrentReadsTest = testsupport::AccountTest;

// Documents 1..n of type 4 whose amount is their id.
void addDocuments(db::Connection &c, int from, int to)
{
    for (int id = from; id <= to; ++id)
        c.execute(QStringLiteral("INSERT INTO prindx (id, djlx, djbh, rq, je) VALUES (?, 4, ?, ?, ?)"),
                  {id, QStringLiteral("XS-%1").arg(id), QDate(2024, 3, 1), id});
}

// Count and sum of the amounts of the documents of each id range, in order, read at once.
std::string readRanges(db::Connection &c, db::RowStream::Format format, int *elsewhere = nullptr)
{
    std::vector<db::ConcurrentReads::Statement> statements;
    for (int low = 1; low <= 61; low += 20)
        statements.push_back({QStringLiteral("SELECT count(*), sum(je) FROM prindx "
                                             "WHERE id >= ? AND id <= ?"),
                              {low, low + 19}});
    db::ConcurrentReads reads(c, std::move(statements), format);
    if (elsewhere)
        *elsewhere = reads.ranElsewhere();
    QStringList got;
    for (int i = 0; i < reads.size(); ++i) {
        db::RowStream rows = reads.rows(i);
        while (rows.next())
            got << QStringLiteral("%1/%2").arg(rows.toInt64(0)).arg(rows.toDouble(1));
    }
    return got.join(QLatin1Char(' ')).toStdString();
}

// Every statement reads the snapshot of the caller's connection, also those that run on the
// extra connections: rows another connection adds or changes after the snapshot began are
// seen by none of them.
TEST_F(ConcurrentReadsTest, EveryStatementReadsTheCallersSnapshot)
{
    db::Connection &c = conn();
    addDocuments(c, 1, 40);
    const bool server = c.backend() == db::Backend::Postgres;
    EXPECT_EQ(db::ConcurrentReads::pieces(c), server ? db::ConcurrentReads::MostAtOnce : 1);
    auto other = accountSet().openAnother();
    for (const auto format : {db::RowStream::Format::Text, db::RowStream::Format::Binary}) {
        SCOPED_TRACE(int(format));
        ASSERT_TRUE(c.beginReadSnapshot());
        EXPECT_EQ(c.scalar(QStringLiteral("SELECT count(*) FROM prindx")).toInt(), 40);
        other->execute(QStringLiteral("UPDATE prindx SET je = je + 1000 WHERE id > 20"));
        addDocuments(*other, 41 + 40 * int(format), 80 + 40 * int(format));
        int elsewhere = -1;
        EXPECT_EQ(readRanges(c, format, &elsewhere),
                  "20/210 20/610 0/0 0/0");
        EXPECT_EQ(elsewhere, server ? 3 : 0);
        c.endReadSnapshot();
        other->execute(QStringLiteral("UPDATE prindx SET je = id"));
        other->execute(QStringLiteral("DELETE FROM prindx WHERE id > 40"));
    }
    // Outside a snapshot the reads make one of their own.
    addDocuments(*other, 41, 60);
    int elsewhere = -1;
    EXPECT_EQ(readRanges(c, db::RowStream::Format::Binary, &elsewhere),
              "20/210 20/610 20/1010 0/0");
    EXPECT_EQ(elsewhere, server ? 3 : 0);
    EXPECT_FALSE(c.inReadSnapshot());
}

// In a write transaction only its own connection sees its writes: everything runs there.
TEST_F(ConcurrentReadsTest, WriteTransactionReadsItsOwnWrites)
{
    db::Connection &c = conn();
    db::Transaction t(c);
    addDocuments(c, 1, 30);
    EXPECT_EQ(db::ConcurrentReads::pieces(c), 1);
    int elsewhere = -1;
    EXPECT_EQ(readRanges(c, db::RowStream::Format::Text, &elsewhere),
              "20/210 10/255 0/0 0/0");
    EXPECT_EQ(elsewhere, 0);
}

// A refused statement throws when its rows are taken; reads left untaken are stopped; the
// connection and its extra connections serve the next reads.
TEST_F(ConcurrentReadsTest, RefusedOrUntakenStatementsLeaveTheConnectionsUsable)
{
    db::Connection &c = conn();
    addDocuments(c, 1, 40);
    {
        db::ConcurrentReads reads(c, {{QStringLiteral("SELECT count(*) FROM prindx"), {}},
                                      {QStringLiteral("SELECT nothing FROM nowhere"), {}},
                                      {QStringLiteral("SELECT count(*) FROM prindx WHERE id > ?"), {30}}});
        db::RowStream first = reads.rows(0);
        ASSERT_TRUE(first.next());
        EXPECT_EQ(first.toInt64(0), 40);
        EXPECT_THROW(
            {
                db::RowStream refused = reads.rows(1);
                while (refused.next()) {
                }
            },
            db::DbError);
        db::RowStream last = reads.rows(2);
        ASSERT_TRUE(last.next());
        EXPECT_EQ(last.toInt64(0), 10);
    }
    {
        // Untaken, and one of them slow: the statements are stopped, not waited for.
        db::ConcurrentReads reads(c, {{QStringLiteral("SELECT 1"), {}},
                                      {c.backend() == db::Backend::Postgres
                                           ? QStringLiteral("SELECT pg_sleep(30)")
                                           : QStringLiteral("SELECT 2"),
                                       {}}});
    }
    EXPECT_EQ(readRanges(c, db::RowStream::Format::Text),
              "20/210 20/610 0/0 0/0");
    EXPECT_EQ(c.scalar(QStringLiteral("SELECT count(*) FROM prindx")).toInt(), 40);
}

// Eight id ranges of ten read in parts (readInParts): each range's count and sum as the part
// that counts read it, in order, and in `parts` the number of parts that count.
std::string readInParts(db::Connection &c, int *parts = nullptr)
{
    std::vector<db::ConcurrentReads::Statement> statements;
    for (int low = 1; low <= 71; low += 10)
        statements.push_back({QStringLiteral("SELECT count(*), sum(je) FROM prindx "
                                             "WHERE id >= ? AND id <= ?"),
                              {low, low + 9}});
    const int n = int(statements.size());
    std::vector<std::vector<QString>> got(size_t(db::ConcurrentReads::parts(c)),
                                          std::vector<QString>(size_t(n)));
    const std::vector<bool> counts = db::ConcurrentReads::readInParts(
        c, std::move(statements), [&](int part, int i, db::RowStream &rows) {
            while (rows.next())
                got[size_t(part)][size_t(i)] =
                    QStringLiteral("%1/%2").arg(rows.toInt64(0)).arg(rows.toDouble(1));
        });
    QStringList answer(n);
    for (size_t part = 0; part < counts.size(); ++part) {
        for (int i = 0; counts[part] && i < n; ++i) {
            if (!got[part][size_t(i)].isEmpty())
                answer[i] += got[part][size_t(i)];
        }
    }
    if (parts)
        *parts = int(std::count(counts.begin(), counts.end(), true));
    return answer.join(QLatin1Char(' ')).toStdString();
}

// Reads in parts answer the caller's one state, statement by statement once: with nothing
// committed in between every part counts (on an SQLite file; one part elsewhere); a change
// committed after the caller's snapshot began, before the read or while its readers begin,
// leaves only the caller's part, which then reads everything itself.
TEST_F(ConcurrentReadsTest, ReadsInPartsAnswerTheCallersOneState)
{
    db::Connection &c = conn();
    addDocuments(c, 1, 60);
    const int most = c.backend() == db::Backend::Sqlite ? db::ConcurrentReads::MostAtOnce : 1;
    auto other = accountSet().openAnother();
    const std::string before = "10/55 10/155 10/255 10/355 10/455 10/555 0/0 0/0";
    bool written = false;
    const auto write = [&] {
        other->execute(QStringLiteral("UPDATE prindx SET je = je + 1000"));
        addDocuments(*other, 61, 80);
        written = true;
    };
    enum class When { Never, BeforeTheRead, WhileReadersBegin };
    const struct
    {
        When when;
        int parts;
    } cases[] = {{When::Never, most}, {When::BeforeTheRead, 1}, {When::WhileReadersBegin, 1}};
    for (const auto &w : cases) {
        SCOPED_TRACE(int(w.when));
        ASSERT_TRUE(c.beginReadSnapshot());
        EXPECT_EQ(c.scalar(QStringLiteral("SELECT count(*) FROM prindx")).toInt(), 60);
        if (w.when == When::BeforeTheRead)
            write();
        if (w.when == When::WhileReadersBegin)
            db::ConcurrentReads::whileReadersBegin(write);
        written = false;
        int parts = 0;
        const std::string answer = readInParts(c, &parts);
        db::ConcurrentReads::whileReadersBegin({});
        EXPECT_EQ(answer, before);
        EXPECT_EQ(parts, w.when == When::Never ? most : 1);
        c.endReadSnapshot();
        // A server reads in one snapshot and has no readers to begin: written now.
        if (w.when == When::WhileReadersBegin && !written) {
            EXPECT_EQ(most, 1);
            write();
        }
        if (w.when != When::Never) {
            EXPECT_EQ(readInParts(c), "10/10055 10/10155 10/10255 10/10355 10/10455 10/10555 "
                                      "10/655 10/755");
            other->execute(QStringLiteral("UPDATE prindx SET je = id"));
            other->execute(QStringLiteral("DELETE FROM prindx WHERE id > 60"));
        }
    }
    // A statement that fails fails the read, on whichever part it ran; the next read has
    // every part again.
    EXPECT_THROW(db::ConcurrentReads::readInParts(
                     c,
                     {{QStringLiteral("SELECT count(*) FROM prindx"), {}},
                      {QStringLiteral("SELECT nothing FROM nowhere"), {}},
                      {QStringLiteral("SELECT count(*) FROM prindx"), {}}},
                     [](int, int, db::RowStream &rows) {
                         while (rows.next()) {
                         }
                     }),
                 db::DbError);
    int parts = 0;
    EXPECT_EQ(readInParts(c, &parts), before);
    EXPECT_EQ(parts, most);
}

} // namespace

namespace {

// The extra connections exist while reads use them: the next read at once takes the same
// ones again, and after a short idle the caller's connection is the only one left; a later
// read opens them anew.
TEST_F(ConcurrentReadsTest, ExtraConnectionsCloseWhenTheReadsAreOver)
{
    db::Connection &c = conn();
    addDocuments(c, 1, 40);
    const bool server = c.backend() == db::Backend::Postgres;
    auto other = accountSet().openAnother();
    // The server sessions on the set but `other`'s, by process id.
    const auto sessions = [&] {
        if (!server)
            return QStringList{QStringLiteral("own")};
        other->scalar(QStringLiteral("SELECT pg_stat_clear_snapshot()"));
        db::Rows q = other->exec(QStringLiteral(
            "SELECT pid FROM pg_stat_activity WHERE datname = current_database() "
            "AND backend_type = 'client backend' AND pid <> pg_backend_pid() ORDER BY pid"));
        QStringList pids;
        while (q.next())
            pids << q.value(0).toString();
        return pids;
    };
    const int extra = server ? 3 : 0;
    int elsewhere = -1;
    EXPECT_EQ(readRanges(c, db::RowStream::Format::Text, &elsewhere), "20/210 20/610 0/0 0/0");
    EXPECT_EQ(elsewhere, extra);
    const QStringList reading = sessions();
    EXPECT_EQ(reading.size(), 1 + extra);
    EXPECT_EQ(readRanges(c, db::RowStream::Format::Binary, &elsewhere), "20/210 20/610 0/0 0/0");
    EXPECT_EQ(elsewhere, extra);
    EXPECT_EQ(sessions(), reading);

    // Waited for, not timed.
    QStringList left = sessions();
    for (int wait = 0; left.size() > 1 && wait < 600; ++wait) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        left = sessions();
    }
    EXPECT_EQ(left.size(), 1);
    EXPECT_EQ(readRanges(c, db::RowStream::Format::Text, &elsewhere), "20/210 20/610 0/0 0/0");
    EXPECT_EQ(elsewhere, extra);
}

// Every server connection, the caller's and the extra ones that read beside it, runs its
// statements as they are planned, without compiling them first: a compilation costs more
// than the short reads here (0.8 s for a grouped read of 0.12 s), and the settings that
// the session asks for hold on each.
TEST_F(ConcurrentReadsTest, EveryServerConnectionTakesTheSessionSettings)
{
    db::Connection &c = conn();
    if (c.backend() != db::Backend::Postgres)
        GTEST_SKIP() << "server only";
    std::vector<db::ConcurrentReads::Statement> statements(
        db::ConcurrentReads::MostAtOnce,
        {QStringLiteral("SELECT current_setting('jit'), current_setting('work_mem'), "
                        "current_setting('cursor_tuple_fraction')"),
         {}});
    db::ConcurrentReads reads(c, std::move(statements));
    EXPECT_EQ(reads.ranElsewhere(), db::ConcurrentReads::MostAtOnce - 1);
    for (int i = 0; i < reads.size(); ++i) {
        SCOPED_TRACE(i);
        db::RowStream rows = reads.rows(i);
        ASSERT_TRUE(rows.next());
        EXPECT_EQ(rows.toString(0), QStringLiteral("off"));
        EXPECT_EQ(rows.toString(1), QStringLiteral("32MB"));
        EXPECT_EQ(rows.toString(2), QStringLiteral("1"));
    }
}

// The extra connections connect as the caller's did, with its TLS mode: one that the test
// server (without TLS) cannot meet is refused, and the read runs on the caller's connection.
TEST_F(ConcurrentReadsTest, ExtraConnectionsTakeTheCallersTlsMode)
{
    if (conn().backend() != db::Backend::Postgres)
        GTEST_SKIP() << "server only";
    addDocuments(conn(), 1, 40);
    auto other = accountSet().openAnother();
    QSqlDatabase d = other->database();
    ASSERT_TRUE(d.connectOptions().contains(QStringLiteral("sslmode=prefer")));
    d.setConnectOptions(d.connectOptions().replace(QStringLiteral("sslmode=prefer"),
                                                   QStringLiteral("sslmode=require")));
    int elsewhere = -1;
    EXPECT_EQ(readRanges(*other, db::RowStream::Format::Binary, &elsewhere),
              "20/210 20/610 0/0 0/0");
    EXPECT_EQ(elsewhere, 0);
}

} // namespace

namespace {

// The client sessions on the set but `watcher`'s, once they are `expected`: the server ends
// a closed connection's session a moment later (waited for, not timed).
int sessionsOnTheSet(db::Connection &watcher, int expected)
{
    const auto count = [&] {
        watcher.scalar(QStringLiteral("SELECT pg_stat_clear_snapshot()"));
        return watcher
            .scalar(QStringLiteral("SELECT count(*) FROM pg_stat_activity "
                                   "WHERE datname = current_database() AND backend_type = "
                                   "'client backend' AND pid <> pg_backend_pid()"))
            .toInt();
    };
    int n = count();
    for (int wait = 0; n != expected && wait < 200; ++wait) {
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
        n = count();
    }
    return n;
}

// The server's count of free connections stood in while this lives.
struct FreeConnectionsStandIn
{
    explicit FreeConnectionsStandIn(std::function<int()> count)
    {
        db::ConcurrentReads::countFreeConnectionsWith(std::move(count));
    }
    ~FreeConnectionsStandIn() { db::ConcurrentReads::countFreeConnectionsWith({}); }
};

// A read borrows an extra connection only while the server keeps more than KeptForLogins
// connections free for logins with it open, counted as each one opens: colleagues who
// logged in since the read first counted are not starved. With no more than that free, the
// idle extra connections go at once. The server's count is stood in (the shared test server
// has room for all).
TEST_F(ConcurrentReadsTest, ExtraConnectionsLeaveMoreThanTheKeptMarginFree)
{
    if (conn().backend() != db::Backend::Postgres)
        GTEST_SKIP() << "extra connections exist on a server only";
    addDocuments(conn(), 1, 40);
    static_assert(db::ConcurrentReads::KeptForLogins == 3, "the cases count with 3");
    struct Case
    {
        // Free connections as the read first counts them, then as each new one counts them
        // with itself open; the last repeats.
        std::vector<int> counts;
        int borrowed;
    };
    const Case cases[] = {
        {{10, 9, 8, 7}, 3},
        {{6, 5, 4}, 2},
        {{5, 4}, 1},
        {{4}, 0},      // one more would leave only the margin
        {{3}, 0},
        {{10, 3}, 0},  // three colleagues logged in meanwhile: the new one goes again
        {{10, 9, 3}, 1},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(::testing::PrintToString(k.counts));
        auto reader = accountSet().openAnother();
        size_t asked = 0;
        int elsewhere = -1;
        {
            const FreeConnectionsStandIn standIn(
                [&] { return k.counts[std::min(asked++, k.counts.size() - 1)]; });
            EXPECT_EQ(readRanges(*reader, db::RowStream::Format::Text, &elsewhere),
                      "20/210 20/610 0/0 0/0");
        }
        EXPECT_EQ(elsewhere, k.borrowed);
        // `reader` and the extra connections it keeps.
        EXPECT_EQ(sessionsOnTheSet(conn(), 1 + k.borrowed), 1 + k.borrowed);
    }

    // Extra connections idle from an earlier read are given back as soon as a read finds no
    // more than the margin free, and none is used.
    auto reader = accountSet().openAnother();
    int elsewhere = -1;
    readRanges(*reader, db::RowStream::Format::Text, &elsewhere);
    EXPECT_EQ(elsewhere, db::ConcurrentReads::MostAtOnce - 1);
    {
        const FreeConnectionsStandIn standIn([] { return 3; });
        EXPECT_EQ(readRanges(*reader, db::RowStream::Format::Text, &elsewhere),
                  "20/210 20/610 0/0 0/0");
    }
    EXPECT_EQ(elsewhere, 0);
    EXPECT_EQ(sessionsOnTheSet(conn(), 1), 1);
}

} // namespace

namespace {

// Reads in parts that follow each other at once, each part holding its read a moment as a
// year's statistics does, while four other connections keep committing: the file's log is
// started over now and then however long this goes on, so that it never grows far past the
// length at which that happens, while the writers put several times that length through it.
TEST_F(ConcurrentReadsTest, TheLogStaysShortWhileReadsInPartsFollowEachOther)
{
    db::Connection &c = conn();
    if (c.backend() != db::Backend::Sqlite)
        GTEST_SKIP() << "a server keeps no log of the set's file";
    addDocuments(c, 1, 80);
    c.execute(QStringLiteral("CREATE TABLE log_filler (id INTEGER PRIMARY KEY, body BLOB)"));
    const QString wal = accountSet().path() + QStringLiteral("-wal");
    constexpr qint64 Body = 16 * 1024;
    const qint64 throughLog = 8 * db::SqliteReaders::LongLogBytes;
    std::atomic<bool> stop{false};
    std::atomic<qint64> written{0};
    std::atomic<int> failed{0};
    std::vector<std::thread> savers;
    for (int s = 0; s < 4; ++s) {
        savers.emplace_back([&] {
            try {
                auto other = accountSet().openAnother();
                // The test's own writers need not wait for the disk.
                other->execute(QStringLiteral("PRAGMA synchronous=OFF"));
                while (!stop) {
                    other->execute(QStringLiteral("INSERT INTO log_filler (body) VALUES (?)"),
                                   {QByteArray(Body, 'x')});
                    written += Body;
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                }
            } catch (const db::DbError &) {
                ++failed;
            }
        });
    }
    qint64 longest = 0;
    int reads = 0;
    while (written < throughLog && failed == 0) {
        std::vector<db::ConcurrentReads::Statement> statements;
        for (int low = 1; low <= 71; low += 10)
            statements.push_back({QStringLiteral("SELECT count(*), sum(je) FROM prindx "
                                                 "WHERE id >= ? AND id <= ?"),
                                  {low, low + 9}});
        std::vector<double> sums(db::ConcurrentReads::MostAtOnce, 0.0);
        const std::vector<bool> counts = db::ConcurrentReads::readInParts(
            c, std::move(statements), [&](int part, int, db::RowStream &rows) {
                while (rows.next())
                    sums[size_t(part)] += rows.toDouble(1);
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            });
        double sum = 0;
        for (size_t part = 0; part < counts.size(); ++part)
            sum += counts[part] ? sums[part] : 0.0;
        ASSERT_EQ(sum, 80 * 81 / 2);
        longest = std::max(longest, QFileInfo(wal).size());
        ++reads;
    }
    stop = true;
    for (std::thread &t : savers)
        t.join();
    ASSERT_EQ(failed, 0);
    EXPECT_GT(reads, 1);
    // A checkpoint that finds the writers or readers holding on longer than it waits is
    // tried again a little later: the log may grow past its length meanwhile, never by much.
    EXPECT_LT(longest, 3 * db::SqliteReaders::LongLogBytes) << "after " << reads << " reads";
}

} // namespace
