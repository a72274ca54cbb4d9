#include "db/db_error.h"
#include "db/sqlite_log_bound.h"
#include "support/account_fixture.h"

#include <QFileInfo>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace {

using SqliteLogBoundTest = testsupport::AccountTest;

// Four workstations save without a pause and nobody reads: the file's log is folded back
// and started over by the saves themselves, so that it stays within a few times the length
// at which that happens while they put many times that length through it.
TEST_F(SqliteLogBoundTest, SaversAloneKeepTheLogShort)
{
    db::Connection &c = conn();
    if (c.backend() != db::Backend::Sqlite)
        GTEST_SKIP() << "a server keeps no log of the set's file";
    constexpr int Savers = 4;
    c.execute(QStringLiteral("CREATE TABLE log_filler (id INTEGER PRIMARY KEY, k INTEGER, body BLOB)"));
    c.execute(QStringLiteral("CREATE INDEX ix_log_filler_k ON log_filler (k)"));
    const QString wal = accountSet().path() + QStringLiteral("-wal");
    constexpr qint64 Body = 64 * 1024;
    constexpr qint64 Bound = 4 * db::SqliteLogBound::LongLogBytes;
    constexpr qint64 ThroughLog = 4 * Bound;
    std::atomic<bool> stop{false};
    std::atomic<qint64> written{0};
    std::atomic<int> failed{0};
    std::vector<std::thread> savers;
    for (int s = 1; s <= Savers; ++s) {
        savers.emplace_back([&, s] {
            try {
                auto other = accountSet().openAnother();
                // Each save a transaction of a few rows, as a document's lines, the
                // set's pages spread by an index.
                qint64 n = s;
                while (!stop) {
                    db::Transaction tx(*other);
                    for (int line = 0; line < 4; ++line) {
                        n = (n * 1103515245 + 12345) % 2147483648LL;
                        other->execute(QStringLiteral("INSERT INTO log_filler (k, body) VALUES (?, ?)"),
                                       {n, QByteArray(Body / 4, char('a' + s))});
                    }
                    tx.commit();
                    written += Body;
                }
            } catch (const db::DbError &) {
                ++failed;
            }
        });
    }
    qint64 longest = 0;
    const auto start = std::chrono::steady_clock::now();
    // Bounded in time too: a machine far slower than any seen still ends it.
    while (written < ThroughLog && failed == 0
           && std::chrono::steady_clock::now() - start < std::chrono::minutes(5)) {
        longest = std::max(longest, QFileInfo(wal).size());
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    stop = true;
    for (std::thread &t : savers)
        t.join();
    longest = std::max(longest, QFileInfo(wal).size());
    ASSERT_EQ(failed, 0);
    ASSERT_GE(written, ThroughLog);
    EXPECT_LT(longest, Bound) << "with " << written / (1024 * 1024) << " MB saved";
}

} // namespace
