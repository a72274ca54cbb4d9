#include "db/account_template.h"
#include "db/db_error.h"
#include "db/embedded_store.h"
#include "db/schema.h"
#include "support/account_fixture.h"

#include <QDir>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <gtest/gtest.h>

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
    QSqlQuery q = conn->exec("SELECT ID, PH, SL FROM sppctz ORDER BY ID");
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

} // namespace
