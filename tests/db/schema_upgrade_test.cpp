#include "db/account_template.h"
#include "db/db_error.h"
#include "db/embedded_store.h"
#include "db/month_end_balances.h"
#include "db/movement_summary.h"
#include "db/schema.h"
#include "db/seed_reports.h"
#include "db/schema_upgrade.h"
#include "db/set_identity.h"
#include "db/upgrade_steps.h"
#include "support/account_fixture.h"

#include <QDir>
#include <QScopeGuard>
#include <QRegularExpression>
#include <QSqlRecord>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <initializer_list>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

// Account sets written by an older program: the first opening brings them up to date.
// Server sets keep their texts in columns without a width, so these steps are the embedded
// sets' own.
class SchemaUpgradeTest : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    std::unique_ptr<db::EmbeddedStore> store;

    void SetUp() override
    {
        if (testsupport::testBackend() != db::Backend::Sqlite)
            GTEST_SKIP() << "schema versions are kept by embedded sets only";
        store = std::make_unique<db::EmbeddedStore>(QDir(dir.path()).filePath("data"));
        store->createDatabase("A");
    }

    // Turns set A back into a set of version 3: the batch ledger with its 15-character
    // batch number, two batches in it and its id counter past them.
    void makeVersion3()
    {
        auto conn = db::Connection::openSqlite(store->setPath("A"));
        db::TableDef old = *db::findAccountTable("sppctz");
        for (db::ColumnDef &c : old.columns) {
            if (c.name == "PH")
                c.width = 15;
        }
        conn->execute("DROP TABLE sppctz");
        conn->executeScript(db::renderTable(old, conn->dialect()));
        conn->execute("INSERT INTO ckbm (ckbm, ckmc) VALUES ('01', 'main')");
        conn->execute("INSERT INTO sppctz (ID, CKBM, SPBM, JJ, PH, SL) VALUES "
                      "(3, '01', 'G1', 2.5, 'B-1', 4), (7, '01', 'G1', 2.5, 'B-2', 6)");
        conn->execute("UPDATE sqlite_sequence SET seq = 9 WHERE name = 'sppctz'");
        conn->execute("PRAGMA user_version = 3");
    }

    static QString tableSql(db::Connection &conn, const QString &name)
    {
        return conn.scalar("SELECT sql FROM sqlite_master WHERE type = 'table' AND name = ?",
                           {name})
            .toString();
    }
};

TEST_F(SchemaUpgradeTest, OpeningAnOldSetWidensTheBatchNumberAndKeepsRowsIdsAndGuards)
{
    makeVersion3();
    auto conn = store->openSet("A");
    EXPECT_EQ(conn->scalar("PRAGMA user_version").toInt(), db::AccountSchemaVersion);
    EXPECT_TRUE(tableSql(*conn, "sppctz").contains("PH VARCHAR(50)"));
    db::Rows q = conn->exec("SELECT ID, PH, SL FROM sppctz ORDER BY ID");
    QStringList rows;
    while (q.next())
        rows << QString("%1 %2 %3").arg(q.value(0).toInt()).arg(q.value(1).toString())
                    .arg(q.value(2).toDouble());
    EXPECT_EQ(rows, QStringList({"3 B-1 4", "7 B-2 6"}));

    // The next batch does not take an id handed out before, the batch key stays unique and
    // the warehouse guard still sees the ledger.
    const QString longBatch(50, QChar('P'));
    conn->execute("INSERT INTO sppctz (CKBM, SPBM, JJ, PH, SL) VALUES ('01', 'G1', 2.5, ?, 1)",
                  {longBatch});
    EXPECT_EQ(conn->scalar("SELECT ID FROM sppctz WHERE PH = ?", {longBatch}).toInt(), 10);
    EXPECT_THROW(conn->execute("INSERT INTO sppctz (CKBM, SPBM, JJ, PH, SL) "
                               "VALUES ('01', 'G1', 2.5, 'B-1', 1)"),
                 db::DbError);
    EXPECT_THROW(conn->execute("DELETE FROM ckbm WHERE ckbm = '01'"), db::DbError);

    // Opened again, nothing more is done.
    EXPECT_EQ(db::upgradeAccountSchema(*conn), 0);
}

TEST_F(SchemaUpgradeTest, SetsOfUnknownVersionsAreRefusedUnchanged)
{
    for (const int version : {2, db::AccountSchemaVersion + 1}) {
        {
            auto conn = db::Connection::openSqlite(store->setPath("A"));
            conn->execute(QString("PRAGMA user_version = %1").arg(version));
        }
        EXPECT_THROW(store->openSet("A"), db::DbError) << version;
        auto conn = db::Connection::openSqlite(store->setPath("A"));
        EXPECT_EQ(conn->scalar("PRAGMA user_version").toInt(), version);
    }
}

// A set as the program of schema version 4 left it, upgraded by every step since, on either
// backend: it must end up with the schema of a new set and keep the rows it had.
class UpgradeFromVersion4Test : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!testsupport::testBackendAvailable())
            GTEST_SKIP() << "no PostgreSQL test server configured";
    }

    // How many upgrade steps a set of `version` runs.
    static int stepsAfter(int version)
    {
        int steps = 0;
        for (const db::UpgradeStep &s : db::upgradeSteps())
            steps += s.version > version ? 1 : 0;
        return steps;
    }

    static QStringList rowsOf(db::Connection &conn, const QString &sql)
    {
        QStringList out;
        db::Rows q = conn.exec(sql);
        const int n = q.record().count();
        while (q.next()) {
            QStringList cells;
            for (int i = 0; i < n; ++i)
                cells << q.value(i).toString();
            out << cells.join(QLatin1Char('|'));
        }
        out.sort();
        return out;
    }

    // The CHECK clauses of an SQLite table's definition, each with its parentheses.
    static QStringList sqliteChecks(const QString &sql)
    {
        QStringList out;
        const QRegularExpression re(QStringLiteral("CHECK\\s*\\("),
                                    QRegularExpression::CaseInsensitiveOption);
        auto it = re.globalMatch(sql);
        while (it.hasNext()) {
            const auto m = it.next();
            int depth = 1;
            int i = m.capturedEnd();
            while (i < sql.size() && depth > 0) {
                if (sql[i] == QLatin1Char('(')) ++depth;
                else if (sql[i] == QLatin1Char(')')) --depth;
                ++i;
            }
            out << sql.mid(m.capturedStart(), i - m.capturedStart()).simplified();
        }
        out.sort();
        return out;
    }

    // The definition of `table` without the columns `names`, as an earlier version had it.
    static db::TableDef withoutColumns(const QString &table, std::initializer_list<const char *> names)
    {
        db::TableDef def = *db::findAccountTable(table);
        for (const char *name : names) {
            def.columns.erase(std::remove_if(def.columns.begin(), def.columns.end(),
                                             [name](const db::ColumnDef &c) {
                                                 return c.name == QLatin1String(name);
                                             }),
                              def.columns.end());
        }
        return def;
    }

    // What makes up the schema, one line per column, index, check and trigger, in an order
    // that does not depend on how the set got there.
    static QStringList schemaOf(db::Connection &conn)
    {
        QStringList out;
        if (conn.backend() == db::Backend::Sqlite) {
            const QStringList tables = rowsOf(conn,
                "SELECT name FROM sqlite_master WHERE type = 'table' "
                "AND name NOT LIKE 'sqlite_%'");
            for (const QString &t : tables) {
                for (const QString &c : rowsOf(conn, QString("SELECT name, type, \"notnull\", "
                         "dflt_value, pk FROM pragma_table_info('%1')").arg(t)))
                    out << "column " + t + ": " + c;
                const QString sql = conn.scalar(
                    "SELECT sql FROM sqlite_master WHERE type = 'table' AND name = ?", {t})
                                        .toString();
                for (const QString &c : sqliteChecks(sql))
                    out << "check " + t + ": " + c;
            }
            for (const QString &r : rowsOf(conn,
                     "SELECT type, name, tbl_name, sql FROM sqlite_master "
                     "WHERE type IN ('index', 'trigger') AND sql IS NOT NULL"))
                out << r.simplified().remove(QLatin1Char('"'));
        } else {
            for (const QString &r : rowsOf(conn,
                     "SELECT table_name, column_name, data_type, character_maximum_length, "
                     "is_nullable, column_default FROM information_schema.columns "
                     "WHERE table_schema = 'public'"))
                out << "column " + r;
            for (const QString &r : rowsOf(conn,
                     "SELECT tablename, indexname, indexdef FROM pg_indexes "
                     "WHERE schemaname = 'public'"))
                out << "index " + r;
            for (const QString &r : rowsOf(conn,
                     "SELECT conrelid::regclass::text, contype, pg_get_constraintdef(oid) "
                     "FROM pg_constraint WHERE connamespace = 'public'::regnamespace"))
                out << "constraint " + r;
            for (const QString &r : rowsOf(conn,
                     "SELECT event_object_table, trigger_name, event_manipulation "
                     "FROM information_schema.triggers WHERE trigger_schema = 'public'"))
                out << "trigger " + r;
            // Columns whose planner statistics are set apart from the server's default.
            for (const QString &r : rowsOf(conn,
                     "SELECT c.relname, a.attname, a.attstattarget FROM pg_attribute a "
                     "JOIN pg_class c ON c.oid = a.attrelid "
                     "WHERE c.relnamespace = 'public'::regnamespace AND c.relkind = 'r' "
                     "AND a.attnum > 0 AND NOT a.attisdropped "
                     "AND coalesce(a.attstattarget, -1) >= 0"))
                out << "statistics " + r;
        }
        out.sort();
        return out;
    }
};

TEST_F(UpgradeFromVersion4Test, EndsWithTheSchemaOfANewSetAndKeepsEveryRow)
{
    testsupport::AccountSet fresh;
    testsupport::AccountSet old(testsupport::AccountSet::Made::Version4);
    db::Connection &conn = old.conn();
    EXPECT_EQ(db::storedSchemaVersion(conn), 4);

    // A shop's rows in the tables that most steps touch.
    conn.execute("INSERT INTO ckbm (ckbm, ckmc) VALUES ('CK01', '总仓')");
    conn.execute("INSERT INTO spbm (spbm, spmc, kcsl) VALUES ('SP01', '面条', 5)");
    conn.execute("INSERT INTO sptz (ckbm, spbm, sl) VALUES ('CK01', 'SP01', 5)");
    conn.execute("INSERT INTO prindx (id, djlx, djbh, rq, ckbm, je) "
                 "VALUES (7, 1, 'JH-1', '2026-01-02', 'CK01', 12.5)");
    conn.execute("INSERT INTO jhd (id, hh, spbm, sl, dj, je, zkje) "
                 "VALUES (7, 1, 'SP01', 5, 2.5, 12.5, 11.25)");
    QMap<QString, QStringList> before;
    for (const db::TableDef &t : db::accountTables()) {
        if (conn.tableExists(t.name))
            before[t.name] = rowsOf(conn, "SELECT * FROM " + t.name);
    }

    EXPECT_GT(db::upgradeAccountSchema(conn), 0);
    EXPECT_EQ(db::storedSchemaVersion(conn), db::AccountSchemaVersion);
    // Told as the lines one side has and the other lacks.
    const QStringList upgraded = schemaOf(conn);
    const QStringList wanted = schemaOf(fresh.conn());
    for (const QString &line : wanted)
        EXPECT_TRUE(upgraded.contains(line)) << "missing after the upgrade: " << line.toStdString();
    for (const QString &line : upgraded)
        EXPECT_TRUE(wanted.contains(line)) << "not in a new set: " << line.toStdString();

    // Every row is still there, every value as it was; a step may add rows of its own.
    for (auto it = before.cbegin(); it != before.cend(); ++it) {
        const QStringList after = rowsOf(conn, "SELECT * FROM " + it.key());
        for (const QString &row : it.value())
            EXPECT_TRUE(after.contains(row)) << it.key().toStdString() << ": "
                                             << row.toStdString();
    }

    // The movement summary holds what the set's receipt moved, and a second run of its step
    // fills it anew rather than adding again.
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        if (run == 1) {
            db::addMovementSummary(conn);
            db::addSummaryDiscounts(conn);
        }
        EXPECT_EQ(conn.scalar("SELECT count(*) FROM kcydhz").toInt(), 1);
        const QVariantList summary =
            conn.firstRow("SELECT spbm, ckbm, ny, lx, sl, zkje FROM kcydhz");
        ASSERT_EQ(summary.size(), 6);
        EXPECT_EQ(summary.at(0).toString(), "SP01");
        EXPECT_EQ(summary.at(1).toString(), "CK01");
        EXPECT_EQ(summary.at(2).toInt(), 202601);
        EXPECT_EQ(summary.at(3).toString(), "jhd");
        EXPECT_EQ(summary.at(4).toDouble(), 5);
        EXPECT_EQ(summary.at(5).toDouble(), 11.25);
    }

    // Opened again, nothing more is done.
    EXPECT_EQ(db::upgradeAccountSchema(conn), 0);
}

// A set whose movement summary has no discounted amounts yet: the last step adds the
// column, fills it from the lines with every summary row kept, and the set then has the
// schema of a new one.
TEST_F(UpgradeFromVersion4Test, SummaryGetsTheDiscountedAmountsOfItsLines)
{
    testsupport::AccountSet fresh;
    testsupport::AccountSet old;
    db::Connection &conn = old.conn();
    conn.execute("INSERT INTO ckbm (ckbm, ckmc) VALUES ('CK01', '总仓')");
    conn.execute("INSERT INTO spbm (spbm, spmc) VALUES ('SP01', '面条')");
    conn.execute("INSERT INTO prindx (id, djlx, djbh, rq, ckbm, je) VALUES "
                 "(7, 1, 'JH-1', '2026-01-02', 'CK01', 12.5), "
                 "(8, 4, 'XS-1', '2026-02-03', 'CK01', 9)");
    conn.execute("INSERT INTO jhd (id, hh, spbm, sl, dj, je, zkje) VALUES "
                 "(7, 1, 'SP01', 5, 2.5, 12.5, 11.25), (7, 2, 'SP01', 1, 2, 2, 1.5)");
    conn.execute("INSERT INTO xsd (id, hh, spbm, sl, dj, je, zkje, cbjj) VALUES "
                 "(8, 1, 'SP01', 2, 4.5, 9, 8.1, 2.5)");
    db::rebuildMovementSummary(conn);
    conn.execute("ALTER TABLE kcydhz DROP COLUMN zkje");
    // The set as the version before the summary kept discounted amounts left it.
    constexpr int VersionWithoutDiscounts = 15;
    db::storeSchemaVersion(conn, VersionWithoutDiscounts);
    const QStringList before = rowsOf(conn, "SELECT * FROM kcydhz");
    ASSERT_EQ(before.size(), 2);

    EXPECT_EQ(db::upgradeAccountSchema(conn), stepsAfter(VersionWithoutDiscounts));
    EXPECT_EQ(schemaOf(conn), schemaOf(fresh.conn()));
    EXPECT_EQ(rowsOf(conn, "SELECT spbm, ckbm, ny, lx, sl, je FROM kcydhz"), before);
    EXPECT_EQ(rowsOf(conn, "SELECT lx, zkje FROM kcydhz"), QStringList({"jhd|12.75", "xsd|8.1"}));
}

// A set whose documents were saved before the month-end balances were kept: the step adds
// the table and fills it from the movement summary, a row for every month from the first
// month any goods moved in up to each goods and warehouse's last, gaps and all, and one
// after all months; the set then has the schema of a new one. Run again, the step fills the
// balances anew rather than adding to them.
TEST_F(UpgradeFromVersion4Test, MonthEndBalancesOfTheDocumentsAlreadySaved)
{
    testsupport::AccountSet fresh;
    testsupport::AccountSet old;
    db::Connection &conn = old.conn();
    conn.execute("INSERT INTO ckbm (ckbm, ckmc) VALUES ('CK01', '总仓'), ('CK02', '门店')");
    conn.execute("INSERT INTO spbm (spbm, spmc) VALUES ('SP01', '面条')");
    conn.execute("INSERT INTO prindx (id, djlx, djbh, rq, ckbm, je) VALUES "
                 "(7, 1, 'JH-1', '2026-01-02', 'CK01', 12.75), "
                 "(8, 4, 'XS-1', '2026-03-03', 'CK01', 9), "
                 "(9, 1, 'JH-2', '2026-03-09', 'CK02', 2)");
    conn.execute("INSERT INTO jhd (id, hh, spbm, sl, zkdj, zkje) VALUES "
                 "(7, 1, 'SP01', 5, 2.25, 11.25), (7, 2, 'sp01', 1, 1.5, 1.5), "
                 "(9, 1, 'SP01', 1, 2, 2)");
    conn.execute("INSERT INTO xsd (id, hh, spbm, sl, dj, je, zkje, cbjj) VALUES "
                 "(8, 1, 'SP01', 2, 4.5, 9, 8.1, 2.5)");
    db::rebuildMovementSummary(conn);
    conn.execute("DROP TABLE kcymjc");
    // The set as the version before the balances were kept left it.
    constexpr int VersionWithoutBalances = 17;
    db::storeSchemaVersion(conn, VersionWithoutBalances);

    EXPECT_EQ(db::upgradeAccountSchema(conn), stepsAfter(VersionWithoutBalances));
    EXPECT_EQ(schemaOf(conn), schemaOf(fresh.conn()));
    struct Row
    {
        const char *ckbm;
        int ny;
        double sl, je;
    };
    const Row wanted[] = {
        {"CK01", 202601, 6, 12.75}, {"CK01", 202602, 6, 12.75}, {"CK01", 202603, 4, 7.75},
        {"CK01", db::AfterAllMonths, 4, 7.75},
        {"CK02", 202601, 0, 0},     {"CK02", 202602, 0, 0},     {"CK02", 202603, 1, 2},
        {"CK02", db::AfterAllMonths, 1, 2},
    };
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        if (run == 1)
            db::addMonthEndBalances(conn);
        db::Rows q = conn.exec("SELECT spbm, ckbm, ny, sl, je FROM kcymjc ORDER BY ckbm, ny");
        for (const Row &w : wanted) {
            SCOPED_TRACE(std::string(w.ckbm) + " " + std::to_string(w.ny));
            ASSERT_TRUE(q.next());
            EXPECT_EQ(q.value(0).toString().toUpper(), "SP01");
            EXPECT_EQ(q.value(1).toString(), w.ckbm);
            EXPECT_EQ(q.value(2).toInt(), w.ny);
            EXPECT_EQ(q.value(3).toDouble(), w.sl);
            EXPECT_EQ(q.value(4).toDouble(), w.je);
        }
        EXPECT_FALSE(q.next());
    }
}

// Four workstations open the same old set at the same moment, each on its own connection:
// one of them runs the steps, the others wait for it and find the set upgraded. Several
// rounds, since which opener comes first, and when, differs from round to round.
TEST_F(UpgradeFromVersion4Test, FourOpenersAtOnceRunTheStepsOnce)
{
    int stepsFrom4 = 0;
    for (const db::UpgradeStep &s : db::upgradeSteps())
        stepsFrom4 += s.version > 4 ? 1 : 0;
    constexpr int Openers = 4;
    for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE(round);
        testsupport::AccountSet old(testsupport::AccountSet::Made::Version4);
        std::atomic<int> ready{0};
        int ran[Openers] = {};
        std::string failures[Openers];
        std::vector<std::thread> openers;
        for (int i = 0; i < Openers; ++i) {
            openers.emplace_back([&, i] {
                try {
                    auto conn = old.openAnother();
                    ready.fetch_add(1);
                    while (ready.load() < Openers)
                        std::this_thread::yield();
                    ran[i] = db::upgradeAccountSchema(*conn);
                } catch (const std::exception &e) {
                    failures[i] = e.what();
                }
            });
        }
        for (std::thread &t : openers)
            t.join();
        int total = 0;
        for (int i = 0; i < Openers; ++i) {
            EXPECT_EQ(failures[i], "") << "opener " << i;
            EXPECT_TRUE(ran[i] == 0 || ran[i] == stepsFrom4) << "opener " << i << ": " << ran[i];
            total += ran[i];
        }
        EXPECT_EQ(total, stepsFrom4);
        EXPECT_EQ(db::storedSchemaVersion(old.conn()), db::AccountSchemaVersion);
    }
}

// A workstation opening a set that another is upgrading waits for that upgrade however long
// it takes, well past its busy wait, says meanwhile that it waits, and finds the set
// upgraded. The first step of the upgrade is held until the second opening has waited five
// times its busy wait.
TEST_F(UpgradeFromVersion4Test, AnOpeningWaitsForAnUpgradeLongerThanTheBusyWait)
{
    constexpr int BusyWaitMs = 200;
    testsupport::AccountSet old(testsupport::AccountSet::Made::Version4);
    std::atomic<bool> upgrading{false};
    std::atomic<bool> release{false};
    std::mutex noticed;
    std::vector<bool> waits;
    db::setUpgradeStepNotice([&](int) {
        if (upgrading.exchange(true))
            return;
        while (!release.load())
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    });
    db::setUpgradeWaitNotice([&](bool waiting) {
        const std::lock_guard<std::mutex> lock(noticed);
        waits.push_back(waiting);
    });
    const auto forget = qScopeGuard([] {
        db::setUpgradeStepNotice(nullptr);
        db::setUpgradeWaitNotice(nullptr);
    });

    int ranFirst = -1;
    std::string failure;
    std::thread first([&] {
        try {
            auto conn = old.openAnother();
            ranFirst = db::upgradeAccountSchema(*conn);
        } catch (const std::exception &e) {
            failure = e.what();
            upgrading = true;
        }
    });
    while (!upgrading.load())
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    auto second = old.conn().backend() == db::Backend::Sqlite
                      ? db::Connection::openSqlite(old.path(), BusyWaitMs)
                      : old.openAnother();
    std::thread releaser([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(5 * BusyWaitMs));
        release = true;
    });
    int ranSecond = -1;
    try {
        ranSecond = db::upgradeAccountSchema(*second);
    } catch (const std::exception &e) {
        ADD_FAILURE() << e.what();
    }
    release = true;
    releaser.join();
    first.join();
    EXPECT_EQ(failure, "");
    EXPECT_EQ(ranFirst, stepsAfter(4));
    EXPECT_EQ(ranSecond, 0);
    EXPECT_EQ(waits, (std::vector<bool>{true, false}));
    EXPECT_EQ(db::storedSchemaVersion(*second), db::AccountSchemaVersion);
}

// The upgrade holds each text column to its width where every row fits; a column with a
// longer text keeps it whole, goes without the check and is listed in the operation log.
TEST_F(UpgradeFromVersion4Test, TextChecksOnlyWhereEveryRowFits)
{
    testsupport::AccountSet old(testsupport::AccountSet::Made::Version4);
    db::Connection &conn = old.conn();
    const QString longSummary(72, QChar(u'摘'));
    conn.execute("INSERT INTO prindx (id, djlx, djbh, rq, zy) VALUES (7, 1, 'JH-1', "
                 "'2026-01-02', ?)",
                 {longSummary});
    conn.execute("INSERT INTO xsd (id, hh, spbm, bz) VALUES (7, 1, 'SP01', ?)",
                 {QString(51, QLatin1Char('b'))});
    EXPECT_GT(db::upgradeAccountSchema(conn), 0);
    EXPECT_EQ(conn.scalar("SELECT zy FROM prindx WHERE id = 7").toString(), longSummary);

    const struct
    {
        const char *insert;
        QVariant text;
        bool stored;
    } cases[] = {
        // The columns that held longer texts take them still.
        {"INSERT INTO prindx (id, djlx, djbh, zy) VALUES (8, 1, 'JH-2', ?)",
         QString(61, QLatin1Char('z')), true},
        {"INSERT INTO xsd (id, hh, spbm, bz) VALUES (8, 1, 'SP01', ?)",
         QString(51, QLatin1Char('b')), true},
        // Every other column is held to its width.
        {"INSERT INTO prindx (id, djlx, djbh, jsr) VALUES (9, 1, 'JH-3', ?)",
         QString(11, QLatin1Char('j')), false},
        {"INSERT INTO xsd (id, hh, spbm, ph) VALUES (9, 1, 'SP01', ?)",
         QString(51, QLatin1Char('p')), false},
        {"INSERT INTO ckbm (ckbm, ckmc) VALUES (?, '仓')", QString(11, QLatin1Char('c')), false},
        {"INSERT INTO ckbm (ckbm, ckmc) VALUES (?, '仓')", QString(10, QLatin1Char('c')), true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.insert);
        db::Transaction tx(conn);
        if (c.stored) {
            EXPECT_NO_THROW(conn.execute(QString::fromUtf8(c.insert), {c.text}));
            tx.commit();
        } else {
            EXPECT_THROW(conn.execute(QString::fromUtf8(c.insert), {c.text}), db::DbError);
        }
    }
    // The rows that kept the columns unchecked, by key, in the log and on request.
    const QStringList overruns = db::textWidthOverruns(conn);
    EXPECT_TRUE(overruns.contains(QStringLiteral("prindx.zy id=7 (72 个字)")))
        << overruns.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(overruns.contains(QStringLiteral("xsd.bz id=7 hh=1 (51 个字)")))
        << overruns.join(QLatin1Char('\n')).toStdString();
    const QStringList logged = rowsOf(conn, "SELECT title FROM sjlog");
    EXPECT_EQ(logged.filter(QStringLiteral("prindx.zy id=7 (72 个字)")).size(), 1)
        << logged.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(logged.filter(QStringLiteral("xsd.bz id=7 hh=1")).size(), 1);
    EXPECT_EQ(logged.filter(QStringLiteral("prindx.jsr")).size(), 0);
}

// A set of the program before the templates of the set: the upgrade gives every document
// print key without a template the default one, and leaves a key the shop designed itself
// (and the templates of the lists) as they were.
TEST_F(UpgradeFromVersion4Test, DocumentsWithoutTemplatesGetTheDefaultOnes)
{
    testsupport::AccountSet old(testsupport::AccountSet::Made::Version4);
    db::Connection &conn = old.conn();
    conn.execute("DELETE FROM report");
    conn.execute("INSERT INTO report (id, form, reportname, report) VALUES (1, 'xsd', '我的', ?)",
                 {QByteArray("own")});
    conn.execute("INSERT INTO report (id, form, reportname, report) VALUES (2, 'xsd', '第二', ?)",
                 {QByteArray("two")});
    conn.execute("INSERT INTO report (id, form, reportname, report) VALUES (1, 'kcbj', '库存', ?)",
                 {QByteArray("list")});
    db::upgradeAccountSchema(conn);
    const auto names = [&conn](const QString &form) {
        QStringList out;
        db::Rows q = conn.exec("SELECT id, reportname FROM report WHERE form = ? ORDER BY id",
                                {form});
        while (q.next())
            out << q.value(0).toString() + QLatin1Char(':') + q.value(1).toString();
        return out;
    };
    EXPECT_EQ(names("xsd"), QStringList({QStringLiteral("1:我的"), QStringLiteral("2:第二")}));
    EXPECT_EQ(names("kcbj"), QStringList({QStringLiteral("1:库存")}));
    for (const QString &key : db::seed::documentReportKeys()) {
        if (key == QLatin1String("xsd"))
            continue;
        EXPECT_EQ(names(key), QStringList({QStringLiteral("1:") + db::seed::DefaultReportName}))
            << key.toStdString();
    }
}

// A set of the program before the ledgers and statistics printed out of the box: the
// upgrade gives each of their keys without a template the default one and leaves the
// shop's own templates, and every other key, as they were.
TEST_F(UpgradeFromVersion4Test, ListsWithoutTemplatesGetTheDefaultOnes)
{
    testsupport::AccountSet set;
    db::Connection &conn = set.conn();
    conn.execute("DELETE FROM report WHERE form IN ('ysyfmxzdz', 'dwjhtj', 'qnjxctj', 'jxctj')");
    conn.execute("INSERT INTO report (id, form, reportname, report) "
                 "VALUES (1, 'ysyfmxzdz', '对帐单', ?)", {QByteArray("own")});
    conn.execute("INSERT INTO report (id, form, reportname, report) "
                 "VALUES (2, 'ysyfmxzdz', '第二', ?)", {QByteArray("two")});
    conn.execute("UPDATE report SET reportname = '改过的' WHERE form = 'kcbj'");
    const QStringList before = rowsOf(conn, "SELECT form, id, reportname, report FROM report");
    db::storeSchemaVersion(conn, 12);

    EXPECT_GT(db::upgradeAccountSchema(conn), 0);
    const QStringList after = rowsOf(conn, "SELECT form, id, reportname, report FROM report");
    for (const QString &row : before)
        EXPECT_TRUE(after.contains(row)) << row.left(40).toStdString();
    EXPECT_EQ(after.size(), before.size() + 3);
    for (const char *key : {"dwjhtj", "qnjxctj", "jxctj"}) {
        EXPECT_EQ(rowsOf(conn, QString("SELECT id, reportname, report FROM report "
                                       "WHERE form = '%1'").arg(key)),
                  QStringList{"1|" + db::seed::DefaultReportName + "|"
                              + QString::fromUtf8(db::seed::defaultListReport(key))})
            << key;
    }
    EXPECT_EQ(rowsOf(conn, "SELECT id, reportname FROM report WHERE form = 'ysyfmxzdz'"),
              QStringList({QStringLiteral("1|对帐单"), QStringLiteral("2|第二")}));
    EXPECT_EQ(db::upgradeAccountSchema(conn), 0);
}

// A set of the program before its master lists and the document query printed out of the
// box gets their defaults too.
TEST_F(UpgradeFromVersion4Test, ListsOfTheMastersAndTheDocumentQueryGetTheirDefaults)
{
    testsupport::AccountSet set;
    db::Connection &conn = set.conn();
    conn.execute("DELETE FROM report WHERE form IN ('ywdjcx', 'spbm', 'qcysyf')");
    db::storeSchemaVersion(conn, 18);
    EXPECT_GT(db::upgradeAccountSchema(conn), 0);
    for (const char *key : {"ywdjcx", "spbm", "qcysyf"}) {
        EXPECT_EQ(rowsOf(conn, QString("SELECT id, reportname FROM report WHERE form = '%1'")
                                   .arg(key)),
                  QStringList{"1|" + db::seed::DefaultReportName})
            << key;
    }
}

TEST_F(UpgradeFromVersion4Test, BackupOfAVersion4SetIsAcceptedAndRestoredUpToDate)
{
    if (testsupport::testBackend() != db::Backend::Sqlite)
        GTEST_SKIP() << "a backup is an embedded file; the server restore reads the same file";
    testsupport::AccountSet old(testsupport::AccountSet::Made::Version4);
    old.conn().execute("INSERT INTO ztxx (code) VALUES ('A')");
    old.conn().execute("INSERT INTO ckbm (ckbm, ckmc) VALUES ('CK01', '总仓')");
    const QString file = QDir(old.dir()).filePath("A.bak");
    old.conn().execute("VACUUM INTO ?", {file});
    EXPECT_TRUE(db::AccountSetStore::isBackupOf(file, "A"));

    QTemporaryDir dir;
    db::EmbeddedStore store(QDir(dir.path()).filePath("data"));
    store.createDatabase("A");
    store.restore("A", file);
    auto conn = store.openSet("A");
    EXPECT_EQ(db::storedSchemaVersion(*conn), db::AccountSchemaVersion);
    EXPECT_EQ(conn->scalar("SELECT ckmc FROM ckbm WHERE ckbm = 'CK01'").toString(), "总仓");
}

// A set whose settings row lets its numbers be NULL (made by hand or by an older program)
// gets their defaults in the NULLs and their constraints, on either backend; the other
// values stay.
// A set of version 18 gets its identity, and keeps every origin it recorded, naming no set
// (recognised by site as before); origins are keyed by the document here from then on, so
// that a second document claiming a known origin is kept beside the first.
TEST_F(UpgradeFromVersion4Test, Version18SetGetsItsIdentityAndKeepsItsOrigins)
{
    testsupport::AccountSet set;
    db::Connection &conn = set.conn();
    const QStringList current = schemaOf(conn);
    db::TableDef origins = withoutColumns(QStringLiteral("djly"), {"ztid", "mxzy", "nrzy"});
    origins.primaryKey = QStringList{QStringLiteral("zdbh"), QStringLiteral("yid")};
    origins.indexes.resize(2);
    db::TableDef sets = withoutColumns(QStringLiteral("ztxx"), {"ztid"});
    for (const db::TableDef *t : {&origins, &sets}) {
        conn.execute(QStringLiteral("DROP TABLE ") + t->name);
        conn.executeScript(db::renderTable(*t, conn.dialect()));
    }
    db::storeSchemaVersion(conn, 18);
    conn.execute(QStringLiteral("INSERT INTO ztxx (code) VALUES ('ZT01')"));
    conn.execute(QStringLiteral("INSERT INTO djly (zdbh, yid, id, ydjbh) VALUES "
                                "('', 0, 3, NULL), ('MD0B', 7, 4, 'XS-2026-12-01-7'), "
                                "('MD0C', 7, 5, NULL)"));

    // The identity's step and those after it.
    EXPECT_EQ(db::upgradeAccountSchema(conn), stepsAfter(18));
    EXPECT_EQ(schemaOf(conn), current);
    EXPECT_EQ(rowsOf(conn, QStringLiteral("SELECT zdbh, yid, id, ydjbh, ztid FROM djly")),
              QStringList({QStringLiteral("MD0B|7|4|XS-2026-12-01-7|"),
                           QStringLiteral("MD0C|7|5||"), QStringLiteral("|0|3||")}));
    const QStringList identity = rowsOf(conn, QStringLiteral("SELECT code, ztid FROM ztxx"));
    ASSERT_EQ(identity.size(), 1);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^ZT01\\|[0-9a-f]{32}$")).match(identity.at(0)).hasMatch())
        << identity.at(0).toStdString();
    conn.execute(QStringLiteral("INSERT INTO djly (zdbh, yid, id, ydjbh, ztid) VALUES "
                                "('MD0B', 7, 6, 'XS-2026-12-01-7', '')"));
    EXPECT_EQ(conn.scalar(QStringLiteral("SELECT count(*) FROM djly WHERE zdbh = 'MD0B'")).toInt(), 2);
}

// A set of version 20 has lived one life: its identity covers every document it holds. Its
// origins keep no digest of their lines (they are recognised by their header as before),
// and the identities its sites sent documents under are those its origins name.
TEST_F(UpgradeFromVersion4Test, Version20SetGetsItsOneLifeAndItsSitesIdentities)
{
    testsupport::AccountSet set;
    db::Connection &conn = set.conn();
    const QStringList current = schemaOf(conn);
    const db::TableDef origins = withoutColumns(QStringLiteral("djly"), {"mxzy", "nrzy"});
    conn.execute(QStringLiteral("DROP TABLE djly"));
    conn.executeScript(db::renderTable(origins, conn.dialect()));
    conn.execute(QStringLiteral("DROP TABLE ztbs"));
    conn.execute(QStringLiteral("DROP TABLE zdzt"));
    db::storeSchemaVersion(conn, 20);
    const QString identity = QStringLiteral("0123456789abcdef0123456789abcdef");
    const QString tillSet = QStringLiteral("fedcba9876543210fedcba9876543210");
    conn.execute(QStringLiteral("DELETE FROM ztxx"));
    conn.execute(QStringLiteral("INSERT INTO ztxx (code, ztid) VALUES ('ZT01', ?)"), {identity});
    conn.execute(QStringLiteral("INSERT INTO djly (zdbh, yid, id, ydjbh, ztid) VALUES "
                                "('', 0, 3, NULL, ''), ('MD0B', 7, 4, 'XS-2026-12-01-7', ?), "
                                "('MD0B', 8, 5, 'XS-2026-12-01-8', ?), ('MD0C', 7, 6, NULL, '')"),
                 {tillSet, tillSet});

    EXPECT_EQ(db::upgradeAccountSchema(conn), stepsAfter(20));
    EXPECT_EQ(schemaOf(conn), current);
    EXPECT_EQ(rowsOf(conn, QStringLiteral("SELECT qsid, ztid FROM ztbs")),
              QStringList(QStringLiteral("1|") + identity));
    EXPECT_EQ(db::accountSetIdentity(conn), identity);
    EXPECT_EQ(rowsOf(conn, QStringLiteral("SELECT zdbh, yid, mxzy FROM djly")),
              QStringList({QStringLiteral("MD0B|7|"), QStringLiteral("MD0B|8|"),
                           QStringLiteral("MD0C|7|"), QStringLiteral("|0|")}));
    // Nor of all they store: they are recognised by what they kept.
    EXPECT_EQ(rowsOf(conn, QStringLiteral("SELECT zdbh, yid, nrzy FROM djly")),
              QStringList({QStringLiteral("MD0B|7|"), QStringLiteral("MD0B|8|"),
                           QStringLiteral("MD0C|7|"), QStringLiteral("|0|")}));
    EXPECT_EQ(rowsOf(conn, QStringLiteral("SELECT zdbh, ztid FROM zdzt")),
              QStringList(QStringLiteral("MD0B|") + tillSet));
}

// A set of version 23 made every life it kept itself: they stay its own.
TEST_F(UpgradeFromVersion4Test, Version23SetKeepsItsLivesAsItsOwn)
{
    testsupport::AccountSet set;
    db::Connection &conn = set.conn();
    const QStringList current = schemaOf(conn);
    conn.execute(QStringLiteral("DROP TABLE ztbs"));
    conn.executeScript(db::renderTable(withoutColumns(QStringLiteral("ztbs"), {"gy"}), conn.dialect()));
    db::storeSchemaVersion(conn, 23);
    conn.execute(QStringLiteral("INSERT INTO ztbs (qsid, ztid) VALUES (1, ?), (5, ?)"),
                 {QStringLiteral("0123456789abcdef0123456789abcdef"),
                  QStringLiteral("fedcba9876543210fedcba9876543210")});

    EXPECT_EQ(db::upgradeAccountSchema(conn), stepsAfter(23));
    EXPECT_EQ(schemaOf(conn), current);
    EXPECT_EQ(rowsOf(conn, QStringLiteral("SELECT qsid, ztid, gy FROM ztbs ORDER BY qsid")),
              QStringList({QStringLiteral("1|0123456789abcdef0123456789abcdef|0"),
                           QStringLiteral("5|fedcba9876543210fedcba9876543210|0")}));
}

TEST_F(UpgradeFromVersion4Test, SettingsNumbersBecomeNotNullWithTheirDefaults)
{
    testsupport::AccountSet fresh;
    testsupport::AccountSet old(testsupport::AccountSet::Made::Version4);
    db::Connection &conn = old.conn();
    db::TableDef loose = *db::findAccountTable("xtpz");
    for (db::ColumnDef &c : loose.columns) {
        if (QStringList{"SBMWS", "TMWS", "SJWS", "ZLWS", "DJXS", "XGZK"}.contains(c.name)) {
            c.notNull = false;
            c.defaultValue.clear();
        }
    }
    conn.execute("DROP TABLE xtpz");
    conn.executeScript(db::renderTable(loose, conn.dialect()));
    conn.execute("INSERT INTO xtpz (ID, DWJC, SBMWS, TMWS, DJXS, SLL) "
                 "VALUES (1, '本店', NULL, 7, NULL, 13)");

    db::upgradeAccountSchema(conn);
    EXPECT_EQ(rowsOf(conn, "SELECT DWJC, SBMWS, TMWS, SJWS, ZLWS, DJXS, SLL, XGZK FROM xtpz"),
              QStringList{"本店|0|7|0|0|2|13|0"});
    const auto xtpzOnly = [](const QStringList &schema) {
        QStringList out;
        for (const QString &line : schema) {
            if (line.startsWith("column xtpz") || line.startsWith("column XTPZ"))
                out << line;
        }
        return out;
    };
    EXPECT_EQ(xtpzOnly(schemaOf(conn)), xtpzOnly(schemaOf(fresh.conn())));
    EXPECT_THROW(conn.execute("UPDATE xtpz SET SBMWS = NULL"), db::DbError);
}

} // namespace
