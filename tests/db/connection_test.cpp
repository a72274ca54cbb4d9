#include "db/db_error.h"
#include "db/server_pipeline.h"
#include "support/account_fixture.h"

#include <QCoreApplication>
#include <QDate>
#include <QLocale>
#include <QStringList>
#include <QDir>
#include <QTemporaryDir>

#include <atomic>
#include <limits>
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

// What a column cannot hold as given is refused before it reaches the database, the same
// on both backends: the server would fail on a NUL or keep a NaN for good, and a half
// surrogate pair would be changed silently.
TEST_F(ConnectionTest, ValuesNoColumnCanHoldAreRefused)
{
    const QString high = QString(QChar(0xD83D));
    const QString low = QString(QChar(0xDE00));
    const QVariant refused[] = {
        std::numeric_limits<double>::quiet_NaN(),
        std::numeric_limits<double>::infinity(),
        -std::numeric_limits<double>::infinity(),
        QString("a") + QChar(0) + "b",
        "a" + high,
        low + "a",
        low + high,
    };
    for (const QVariant &v : refused) {
        EXPECT_THROW(conn().execute("INSERT INTO xjyhbm (bm, mc) VALUES ('YH001', ?)", {v}),
                     db::DbError)
            << v.toString().toUtf8().toHex().constData();
        EXPECT_THROW(conn().execute("INSERT INTO xjyhbm (bm, qmye) VALUES ('YH001', ?)", {v}),
                     db::DbError);
    }
    EXPECT_EQ(conn().scalar("SELECT count(*) FROM xjyhbm").toInt(), 0);

    const QString whole = high + low + QStringLiteral("现金\t");
    conn().execute("INSERT INTO xjyhbm (bm, mc, qmye) VALUES ('YH001', ?, ?)", {whole, 1e15});
    EXPECT_EQ(conn().scalar("SELECT mc FROM xjyhbm").toString(), whole);
    EXPECT_EQ(conn().scalar("SELECT qmye FROM xjyhbm").toDouble(), 1e15);
}

// A kept statement whose read fails on a later row throws, as the statement failing at
// once would: the rows before it are not passed off as the whole answer. Inside a write
// transaction the failure also fails its commit.
TEST_F(ConnectionTest, AKeptReadFailingMidwayThrows)
{
    // abs() of the smallest 64-bit integer overflows on both backends, on that row only.
    const QString sql = QStringLiteral(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
        "SELECT CASE WHEN i = ? THEN abs(i * 0 - 9223372036854775807 - 1) ELSE i END FROM n");
    const auto readAll = [&](int rows, int failing) {
        int read = 0;
        db::KeptRows r = conn().rows(sql, {rows, failing});
        while (r.next())
            ++read;
        return read;
    };
    EXPECT_THROW(readAll(50, 30), db::DbError);
    // The statement is kept all the same and reads in full by values that do not fail.
    EXPECT_EQ(readAll(20, 30), 20);

    db::Transaction tx(conn());
    EXPECT_THROW(readAll(50, 30), db::DbError);
    EXPECT_THROW(tx.commit(), db::DbError);
    EXPECT_FALSE(conn().inTransaction());
}

// A kept statement binds and reads every kind of value as a statement prepared afresh does
// (on SQLite the kept ones run without Qt's driver): whole numbers, doubles, texts, bytes and
// dates, with a null value, a null text and an empty text told apart, read back with the
// same types.
TEST_F(ConnectionTest, KeptStatementsBindAndReadAsFreshOnesDo)
{
    const db::Dialect &d = conn().dialect();
    using K = db::ColumnKind;
    conn().execute(QStringLiteral("CREATE TABLE kept_values (id INTEGER, t %1, b %2, n %3, f %4, "
                                  "dt %5)")
                       .arg(d.columnType(K::Text, 20), d.columnType(K::Blob, 0),
                            d.columnType(K::Amount, 0), d.columnType(K::Float, 0),
                            d.columnType(K::Date, 0)));
    const QVariantList cases[] = {
        {QStringLiteral("甲\t'?"), QByteArray("\x00\xff", 2), 12.5, 0.1 + 0.2, QDate(2024, 2, 29)},
        {QString(), QByteArray(), 7, -1.0, QDate()},
        {QStringLiteral(""), QVariant(), qlonglong(9007199254740993LL), 3, QVariant()},
        {QVariant(), QByteArray(""), true, 1e-7, QDate(1999, 12, 31)},
    };
    for (int i = 0; i < int(std::size(cases)); ++i)
        conn().execute("INSERT INTO kept_values (id, t, b, n, f, dt) VALUES (?, ?, ?, ?, ?, ?)",
                       QVariantList{i} + cases[i]);
    const QString read = "SELECT t, b, n, f, dt FROM kept_values WHERE id = ?";
    for (int i = 0; i < int(std::size(cases)); ++i) {
        SCOPED_TRACE(i);
        db::Rows fresh = conn().exec(read, {i});
        ASSERT_TRUE(fresh.next());
        const QVariantList kept = conn().firstRow(read, {i});
        db::KeptRows rows = conn().rows(read, {i});
        ASSERT_TRUE(rows.next());
        ASSERT_EQ(kept.size(), 5);
        for (int c = 0; c < 5; ++c) {
            SCOPED_TRACE(c);
            const QVariant expected = fresh.value(c);
            for (const QVariant &v : {kept.at(c), rows.value(c)}) {
                EXPECT_EQ(v.typeId(), expected.typeId());
                EXPECT_EQ(v.isNull(), expected.isNull());
                EXPECT_EQ(v, expected);
            }
        }
        EXPECT_FALSE(rows.next());
    }
    EXPECT_EQ(conn().scalar("SELECT count(*) FROM kept_values WHERE t IS NULL").toInt(), 2);
}

// A statement run by exec whose read fails on a later row throws from next(), with
// parameters or without, as a kept one does, and so do statements run together: no read
// ends quietly with part of its rows.
TEST_F(ConnectionTest, EveryReadFailingMidwayThrows)
{
    const auto sql = [](const QString &rows, const QString &failing) {
        return QStringLiteral(
                   "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                   "SELECT CASE WHEN i = %2 THEN abs(i * 0 - 9223372036854775807 - 1) ELSE i END "
                   "FROM n")
            .arg(rows, failing);
    };
    const auto readAll = [](db::Rows rows) {
        int read = 0;
        while (rows.next())
            ++read;
        return read;
    };
    const QString bound = sql("?", "?");
    EXPECT_THROW(readAll(conn().exec(bound, {50, 30})), db::DbError);
    EXPECT_THROW(readAll(conn().exec(sql("50", "30"))), db::DbError);
    EXPECT_EQ(readAll(conn().exec(bound, {20, 30})), 20);
    EXPECT_EQ(readAll(conn().exec(sql("20", "30"))), 20);

    db::Transaction tx(conn());
    EXPECT_THROW(readAll(conn().exec(bound, {50, 30})), db::DbError);
    EXPECT_THROW(tx.commit(), db::DbError);
    EXPECT_FALSE(conn().inTransaction());

    // Statements run together in a write transaction read their rows the same way.
    db::Transaction together(conn());
    EXPECT_EQ(conn().runTogether({{bound, {20, 30}, true}}).front().size(), 20u);
    EXPECT_THROW(conn().runTogether({{bound, {50, 30}, true}}), db::DbError);
}

// The values of a save's statements sent together to a server reach it as the text the
// driver writes for them: numbers in their shortest exact form (Qt's), whole numbers, codes
// and names in UTF-8, an empty text as one, a null as none.
TEST_F(ConnectionTest, ValuesSentTogetherReachTheServerAsTheDriverWritesThem)
{
    if (conn().backend() != db::Backend::Postgres)
        GTEST_SKIP() << "statements go together to a server only";
    const QString shortest = QStringLiteral("shortest");
    const std::vector<std::pair<QVariant, QString>> cases{
        {0.1, shortest},
        {2.5, shortest},
        {-3.75, shortest},
        {1e6, shortest},
        {1234500000.0, shortest},
        {0.0001, shortest},
        {1.5e-7, shortest},
        {99999.999999, shortest},
        {123456789012.34, shortest},
        {9999999999999998.0, shortest},
        {12345678901234567.0, shortest},
        {-4.334270042473571e21, shortest},
        {5e-324, shortest},
        {-0.0, QStringLiteral("0")},
        {0.0, QStringLiteral("0")},
        {QVariant(qint64(-9223372036854775807LL - 1)), QStringLiteral("-9223372036854775808")},
        {QVariant(42), QStringLiteral("42")},
        {QStringLiteral("SP01 "), QStringLiteral("SP01 ")},
        {QStringLiteral("甲公司"), QStringLiteral("甲公司")},
        {QString(), QStringLiteral("")},
        {QVariant(), QString()},
    };
    db::Transaction tx(conn());
    std::vector<db::PipelinedStatement> statements;
    for (const auto &c : cases)
        statements.push_back({QStringLiteral("SELECT CAST(? AS text)"), {c.first}, true});
    const auto rows = conn().runTogether(statements);
    ASSERT_EQ(rows.size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const QVariant &value = cases[i].first;
        SCOPED_TRACE(value.toString().toStdString());
        const QString expected = cases[i].second == shortest
            ? QString::number(value.toDouble(), 'g', QLocale::FloatingPointShortest)
            : cases[i].second;
        ASSERT_EQ(rows[i].size(), 1u);
        const QVariant got = rows[i].front().at(0);
        EXPECT_EQ(got.isNull(), expected.isNull());
        EXPECT_EQ(got.toString(), expected);
    }
}

// The values of many rows bound as one array reach a server as those values: texts with
// quotes, backslashes, commas, braces and blanks, an empty text and the text "NULL" as
// themselves, a null as none, numbers and dates as a single value is sent.
TEST_F(ConnectionTest, ValuesBoundAsAnArrayReachTheServerAsThemselves)
{
    if (conn().backend() != db::Backend::Postgres)
        GTEST_SKIP() << "arrays are bound on a server only";
    const QVariantList values{QStringLiteral("甲\"\\,{}"), QStringLiteral(""),
                              QStringLiteral("NULL"), QStringLiteral(" a b "), QVariant(),
                              QDate(2024, 1, 10), 42, 2.5, 1e-5};
    const QStringList expected{QStringLiteral("甲\"\\,{}"), QStringLiteral(""),
                               QStringLiteral("NULL"), QStringLiteral(" a b "), QString(),
                               QStringLiteral("2024-01-10"), QStringLiteral("42"),
                               QStringLiteral("2.5"), QStringLiteral("1e-05")};
    db::Transaction tx(conn());
    const auto rows = conn().runTogether(
        {{QStringLiteral("SELECT x FROM unnest(CAST(? AS text[])) WITH ORDINALITY AS u(x, n) "
                         "ORDER BY n"),
          {db::arrayParameter(values)},
          true}});
    ASSERT_EQ(rows.size(), 1u);
    ASSERT_EQ(rows[0].size(), size_t(expected.size()));
    for (int i = 0; i < expected.size(); ++i) {
        const QVariant got = rows[0][size_t(i)].at(0);
        EXPECT_EQ(got.isNull(), expected.at(i).isNull()) << i;
        EXPECT_EQ(got.toString(), expected.at(i)) << i;
    }
}

// The TLS mode and root certificate of the settings reach the server connection: the test
// server has no TLS, so a mode that asks for it is refused, and so is a mode libpq does not
// know, rather than falling back to a weaker one.
TEST_F(ConnectionTest, TheTlsModeReachesTheServerConnection)
{
    if (conn().backend() != db::Backend::Postgres)
        GTEST_SKIP() << "server only";
    QTemporaryDir dir;
    struct Case
    {
        const char *mode;
        QString rootCert;
        bool connects;
    };
    const Case cases[] = {
        {"", {}, true},
        {"prefer", {}, true},
        {"disable", {}, true},
        {"require", {}, false},
        {"verify-full", QDir(dir.path()).filePath(QStringLiteral("missing-root.crt")), false},
        {"verify-ca", QDir(dir.path()).filePath(QStringLiteral("missing-root.crt")), false},
        {"sometimes", {}, false},
        {"prefer", QStringLiteral("/tmp/a b.crt"), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.mode) + " " + c.rootCert.toStdString());
        db::ServerParams server = testsupport::testServer();
        server.sslMode = QString::fromLatin1(c.mode);
        server.sslRootCert = c.rootCert;
        try {
            auto other = db::Connection::openPostgres(server, QStringLiteral("postgres"));
            EXPECT_TRUE(c.connects);
            const QString options = other->database().connectOptions();
            EXPECT_TRUE(options.contains(QStringLiteral("sslmode=")
                                         + (*c.mode ? QLatin1String(c.mode)
                                                    : QLatin1String("prefer"))))
                << options.toStdString();
        } catch (const db::DbError &e) {
            EXPECT_FALSE(c.connects) << e.what();
        }
    }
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

QStringList closingWarnings;

void keepWarning(QtMsgType type, const QMessageLogContext &, const QString &text)
{
    if (type == QtWarningMsg)
        closingWarnings << text;
}

// A connection that wrote and is closed leaves no handle on the removed connection behind
// (the driver would warn that it is still in use and that its queries stop working).
TEST_F(ConnectionTest, ClosedConnectionLeavesNoHandleBehind)
{
    closingWarnings.clear();
    {
        auto c = accountSet().openAnother();
        db::Transaction tx(*c);
        c->execute("INSERT INTO ckbm (ckbm, ckmc) VALUES (?, ?)", {"CK001", "总仓"});
        tx.commit();
        const QtMessageHandler before = qInstallMessageHandler(keepWarning);
        c.reset();
        qInstallMessageHandler(before);
    }
    EXPECT_TRUE(closingWarnings.isEmpty()) << closingWarnings.join('\n').toStdString();
    EXPECT_EQ(conn().scalar("SELECT count(*) FROM ckbm").toInt(), 1);
}

// A server with no connection left for a login answers in its own words; the clerk reads the
// house's, with what to do. Refused for real through a scratch role allowed no connection
// (the shared test server is never filled), the other refusals of the kind by their texts.
TEST_F(ConnectionTest, ALoginTheServerHasNoConnectionForIsRefusedInTheHousesWords)
{
    const QString house = QStringLiteral(
        "数据库服务器的连接已经用完，现在不能登录。请稍后再试；经常出现时，请服务器管理员调大"
        "服务器的 max_connections：每台工作站一个，加上保留的连接，再加三个（每台工作站四个时，"
        "各工作站都能分段同时读取统计）。");
    for (const char *text :
         {"FATAL:  remaining connection slots are reserved for non-replication superuser "
          "connections",
          "FATAL:  remaining connection slots are reserved for roles with the SUPERUSER attribute",
          "FATAL:  sorry, too many clients already",
          "connection to server at \"10.0.0.5\", port 5432 failed: FATAL:  too many connections "
          "for role \"kasse\"",
          "FATAL:  too many connections for database \"jxc_001\""}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(db::connectionRefusalMessage(QString::fromUtf8(text)), house);
    }
    const QString other = QStringLiteral("FATAL:  password authentication failed for user \"x\"");
    EXPECT_EQ(db::connectionRefusalMessage(other), other);

    if (conn().backend() != db::Backend::Postgres)
        return;
    const QString role = QStringLiteral("jxc_full_%1").arg(QCoreApplication::applicationPid());
    conn().execute(QStringLiteral("CREATE ROLE %1 LOGIN CONNECTION LIMIT 0").arg(role));
    db::ServerParams server = testsupport::testServer();
    server.user = role;
    QString refused;
    QString code;
    try {
        db::Connection::openPostgres(server, accountSet().path());
    } catch (const db::DbError &e) {
        refused = e.message();
        code = e.code();
    }
    conn().execute(QStringLiteral("DROP ROLE %1").arg(role));
    // The server's own words follow on a line of their own, for the administrator.
    const QStringList lines = refused.split(QLatin1Char('\n'));
    EXPECT_EQ(lines.value(0), house);
    EXPECT_TRUE(lines.value(1).contains(QStringLiteral("too many connections for role")))
        << refused.toStdString();
    EXPECT_EQ(code, QStringLiteral("53300"));
}

} // namespace

namespace {

// Every SQLite connection, writing or read-only, reads through a memory map and a large
// page cache: a ledger over a large set otherwise goes back to the file on every page.
TEST_F(ConnectionTest, SqliteConnectionsReadThroughMapAndLargeCache)
{
    if (conn().backend() != db::Backend::Sqlite)
        GTEST_SKIP() << "SQLite only";
    for (const auto mode : {db::Connection::ReadWrite, db::Connection::ReadOnly}) {
        SCOPED_TRACE(int(mode));
        auto other = db::Connection::openSqlite(accountSet().path(), 1000, mode);
        EXPECT_EQ(other->scalar("PRAGMA mmap_size").toLongLong(),
                  db::Connection::SqliteMapBytes);
        EXPECT_EQ(other->scalar("PRAGMA cache_size").toInt(), db::Connection::SqliteCacheKib);
    }
    EXPECT_EQ(conn().scalar("PRAGMA cache_size").toInt(), db::Connection::SqliteCacheKib);
}

} // namespace
