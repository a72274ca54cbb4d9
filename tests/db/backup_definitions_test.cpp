#include "db/account_set_store.h"
#include "db/backup_checks.h"
#include "db/account_store_fixture.h"

#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QStringList>

#include <gtest/gtest.h>

namespace {

using dbtest::AccountStoreTest;
using dbtest::schemaObjects;

// A backup whose tables define more than the schema (a generated column, a CHECK, a DEFAULT,
// a collation, a key of its own, an index on an expression) is refused by its definitions
// alone, naming the table, before anything works out a row: a generated column that takes a
// second and a gigabyte per row costs nothing. The set is unchanged.
TEST_F(AccountStoreTest, RestoreRefusesDefinitionsTheSchemaDoesNotHave)
{
    store->createList();
    createListed("ZT01", "一");
    const QString good = file("good.bak");
    {
        auto conn = store->openSet("ZT01");
        for (int i = 1; i <= 20; ++i)
            conn->execute("INSERT INTO ckbm (ckbm, ckmc) VALUES (?, ?)",
                          {QStringLiteral("CK%1").arg(i), QStringLiteral("仓库%1").arg(i)});
        store->backup(*conn, "ZT01", good);
        conn->execute("INSERT INTO ckbm (ckbm, ckmc) VALUES ('KEPT', '留下')");
    }
    // ckbm built anew as `columns` says, its rows kept.
    const auto rebuilt = [](const QString &columns) {
        return QStringList{"PRAGMA legacy_alter_table = ON",
                           "CREATE TABLE ckbm_new (" + columns + ")",
                           "INSERT INTO ckbm_new (ckbm, ckmc) SELECT ckbm, ckmc FROM ckbm",
                           "DROP TABLE ckbm", "ALTER TABLE ckbm_new RENAME TO ckbm"};
    };
    // ckbm's definition as stored with `from` made `to`, its rows left as they are.
    const auto redefined = [](const QString &from, const QString &to) {
        return QStringList{"PRAGMA writable_schema = ON",
                           QStringLiteral("UPDATE sqlite_master SET sql = replace(sql, '%1', '%2') "
                                          "WHERE type = 'table' AND name = 'ckbm'")
                               .arg(from, QString(to).replace("'", "''"))};
    };
    const QString name = "ckmc VARCHAR(50) COLLATE NOCASE";
    const QString key = "PRIMARY KEY (ckbm)";
    const QString added = "z TEXT GENERATED ALWAYS AS (%1) VIRTUAL NOT NULL, " + key;
    const struct
    {
        const char *name;
        QStringList statements;
        QString why;
    } cases[] = {
        {"a costly generated column", redefined(key, added.arg("hex(zeroblob(40000000))")),
         "列 z 是本程序的帐套所没有的"},
        // Worked out, it would fail: the check of the rows never ran.
        {"a generated column failing when worked out",
         redefined(key, added.arg("json('not json')")), "列 z 是本程序的帐套所没有的"},
        {"a check of its own", redefined(name, name + " CHECK (length(json('not json')) > 0)"),
         "列 ckmc 的“CHECK (length(json('not json')) > 0)”"},
        {"a default where the schema has none", redefined(name, name + " DEFAULT 'x'"),
         "列 ckmc 的“DEFAULT 'x'”"},
        {"another collation", redefined(name, "ckmc VARCHAR(50) COLLATE RTRIM"),
         "列 ckmc 的“COLLATE RTRIM”"},
        {"a key of its own",
         rebuilt("ckbm VARCHAR(10) COLLATE NOCASE NOT NULL PRIMARY KEY, " + name
                 + ", UNIQUE (ckmc)"),
         "“UNIQUE (ckmc)”"},
        {"an index on an expression",
         {"CREATE INDEX ix_ckbm_spbm ON ckbm (hex(zeroblob(1000)))"}, "索引 ix_ckbm_spbm"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString f = changedCopy(good, QString::fromLatin1(c.name) + ".bak", c.statements);
        const QString message = QStringLiteral("备份文件中表 ckbm 的定义有本程序的帐套所没有的内容"
                                               "（%1），不能恢复。帐套没有改变。")
                                    .arg(c.why);
        EXPECT_EQ(db::AccountSetStore::checkBackup(f, "ZT01"), db::BackupCheck::Definition);
        try {
            store->restore("ZT01", f);
            ADD_FAILURE() << "restored";
        } catch (const db::BackupRefusedError &e) {
            EXPECT_EQ(e.reason(), db::BackupCheck::Definition);
            EXPECT_EQ(e.message().toStdString(), message.toStdString());
        }
        auto conn = store->openSet("ZT01");
        EXPECT_EQ(conn->scalar("SELECT count(*) FROM ckbm").toInt(), 21);
    }
    // What older versions and the upgrade write passes: a table built anew with its key
    // apart, a width's check, a column without its collation.
    const QString older = changedCopy(
        good, "as written.bak",
        rebuilt("\"ckbm\" VARCHAR(10) NOT NULL, ckmc VARCHAR(50) COLLATE NOCASE "
                "CHECK (length(ckmc) <= 50), -- the name\n PRIMARY KEY ([ckbm])"));
    EXPECT_EQ(db::AccountSetStore::checkBackup(older, "ZT01"), db::BackupCheck::Backup);
    store->restore("ZT01", older);
    auto conn = store->openSet("ZT01");
    EXPECT_EQ(conn->scalar("SELECT count(*) FROM ckbm").toInt(), 20);
}

// SQLite's check of a backup is held to a budget of work proportional to the file's size:
// past it the check stops with a refusal in words; within it, it reports how far it came.
TEST_F(AccountStoreTest, BackupCheckStopsPastItsBudget)
{
    if (testsupport::testBackend() != db::Backend::Sqlite)
        GTEST_SKIP() << "a check of the file alone";
    store->createList();
    createListed("ZT01", "一");
    const QString bak = file("good.bak");
    {
        auto conn = store->openSet("ZT01");
        for (int i = 1; i <= 2000; ++i)
            conn->execute("INSERT INTO ckbm (ckbm, ckmc) VALUES (?, ?)",
                          {QStringLiteral("CK%1").arg(i), QStringLiteral("仓库%1").arg(i)});
        store->backup(*conn, "ZT01", bak);
    }
    const qint64 size = QFileInfo(bak).size();
    QVector<db::CopyProgress> heard;
    const db::CopyProgressReport hear = [&](const db::CopyProgress &p) { heard << p; };
    EXPECT_EQ(db::boundedQuickCheck(bak, db::checkBudget(size), hear), QStringLiteral("ok"));
    ASSERT_FALSE(heard.isEmpty());
    for (const db::CopyProgress &p : heard) {
        EXPECT_EQ(p.step, db::CopyProgress::Step::Check);
        EXPECT_LE(p.done, p.total);
    }
    EXPECT_EQ(heard.last().done, heard.last().total);
    try {
        db::boundedQuickCheck(bak, 1000, {});
        ADD_FAILURE() << "checked in full";
    } catch (const db::BackupRefusedError &e) {
        EXPECT_EQ(e.reason(), db::BackupCheck::CheckTooLong);
        EXPECT_EQ(e.message().toStdString(), db::CheckTooLongMessage.toStdString());
    }
    // The budget grows with the file: a file ten times larger may take ten times the work.
    EXPECT_EQ(db::checkBudget(size * 1000) * 10, db::checkBudget(size * 10000));
}

} // namespace

namespace {

// A backup brings its rows and nothing of its own definitions: restored from a backup whose
// only change is a definition (an index made unique, a column's type, the width checks taken
// away, forged statistics, another page size), the set has the schema's own definitions and
// saves as any set does. A definition the schema has nowhere (an index on a function no
// connection has, a check no row passes, a generated column) refuses the file instead,
// before anything would work it out.
TEST_F(AccountStoreTest, RestoreBringsRowsOnlyWhateverTheBackupDefines)
{
    store->createList();
    createListed("ZT01", "一");
    createListed("ZT02", "二");
    const QString good = file("good.bak");
    {
        auto conn = store->openSet("ZT01");
        conn->execute("INSERT INTO spbm (spbm, spmc, sptm) VALUES ('SP01', '苹果', 'T01')");
        conn->execute("INSERT INTO prindx (id, djlx, djbh, rq) VALUES (1, 4, 'XS-1', ?)",
                      {QDate(2024, 3, 1)});
        store->backup(*conn, "ZT01", good);
    }
    // Statements that change one definition through the file's own schema text, as an
    // editor of the file could.
    const auto edit = [](const QString &name, const QString &from, const QString &to) {
        return QStringList{"PRAGMA writable_schema = ON",
                           QStringLiteral("UPDATE sqlite_master SET sql = replace(sql, '%1', '%2') "
                                          "WHERE name = '%3'")
                               .arg(from, to, name),
                           "PRAGMA writable_schema = RESET"};
    };
    // A check no row passes and a type that keeps texts hold for a table without rows only.
    const QStringList noGoods{"DELETE FROM spbm"};
    struct Case
    {
        const char *name;
        QStringList statements;
        bool refused = false;
    };
    const Case cases[] = {
        {"goods names unique",
         {"DROP INDEX ix_spbm_spmc", "CREATE UNIQUE INDEX ix_spbm_spmc ON spbm (spmc)"}},
        {"one document per upload flag",
         {"DROP INDEX ix_prindx_upload", "CREATE UNIQUE INDEX ix_prindx_upload ON prindx (UpLoadFlag)"}},
        {"an index on an unknown function",
         edit("ix_spbm_sptm", "(sptm)", "(no_such_function(sptm))"), true},
        {"a check no goods item passes",
         noGoods + edit("spbm", "CHECK (length(spbm) <= 30)", "CHECK (spbm = ''never'')"), true},
        {"stock quantities as text", noGoods + edit("spbm", "kcsl REAL", "kcsl TEXT")},
        {"no width checks", edit("spbm", "CHECK (length(spmc) <= 60)", "")},
        {"a generated column",
         {"ALTER TABLE spbm ADD COLUMN note TEXT GENERATED ALWAYS AS ('x') VIRTUAL"}, true},
        {"forged statistics",
         {"ANALYZE", "DELETE FROM sqlite_stat1",
          "INSERT INTO sqlite_stat1 VALUES ('prindx', 'ix_prindx_rq_id', '1 1000000 1')"}},
        {"pages of 512 bytes", {"PRAGMA journal_mode = DELETE", "PRAGMA page_size = 512", "VACUUM"}},
        {"pages of 65536 bytes",
         {"PRAGMA journal_mode = DELETE", "PRAGMA page_size = 65536", "VACUUM"}},
    };
    const auto definitions = [&](const QString &code) {
        auto conn = db::Connection::openSqlite(
            QDir(file("data")).filePath(code + ".db"), 1000, db::Connection::ReadOnly);
        std::vector<std::string> objects = schemaObjects(*conn);
        objects.push_back("statistics " + conn->scalar("SELECT count(*) FROM sqlite_master "
                                                       "WHERE name LIKE 'sqlite_stat%'")
                                              .toString()
                                              .toStdString());
        return objects;
    };
    int id = 100;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString f = changedCopy(good, QString::fromLatin1(c.name) + ".bak", c.statements);
        if (c.refused) {
            EXPECT_EQ(db::AccountSetStore::checkBackup(f, "ZT01"), db::BackupCheck::Definition);
            EXPECT_THROW(store->restore("ZT01", f), db::BackupRefusedError);
            continue;
        }
        ASSERT_EQ(db::AccountSetStore::checkBackup(f, "ZT01"), db::BackupCheck::Backup);
        try {
            store->restore("ZT01", f);
            if (testsupport::testBackend() == db::Backend::Sqlite) {
                EXPECT_EQ(definitions("ZT01"), definitions("ZT02"));
            }
            auto conn = store->openSet("ZT01");
            // Two goods of one name, a quantity of 10 above one of 9, two sales the same
            // day, and a name too long for its column refused.
            const QString a = QStringLiteral("N%1").arg(++id);
            const QString b = QStringLiteral("N%1").arg(++id);
            conn->execute("INSERT INTO spbm (spbm, spmc, sptm, kcsl) VALUES (?, '同名', ?, 9)",
                          {a, a});
            conn->execute("INSERT INTO spbm (spbm, spmc, sptm, kcsl) VALUES (?, '同名', ?, 10)",
                          {b, b});
            EXPECT_EQ(conn->scalar("SELECT spbm FROM spbm WHERE spbm IN (?, ?) "
                                   "ORDER BY kcsl DESC",
                                   {a, b})
                          .toString(),
                      b);
            for (int sale = 0; sale < 2; ++sale)
                conn->execute("INSERT INTO prindx (id, djlx, djbh, rq) VALUES (?, 4, ?, ?)",
                              {++id, QStringLiteral("XS-%1").arg(id), QDate(2024, 3, 2)});
            EXPECT_THROW(conn->execute("INSERT INTO spbm (spbm, spmc) VALUES ('LONG', ?)",
                                       {QString(2000, QLatin1Char('x'))}),
                         db::DbError);
            EXPECT_EQ(conn->scalar("SELECT js FROM djbhjs WHERE djlx = 4 AND rq = ?",
                                   {QDate(2024, 3, 2)})
                          .toInt(),
                      2);
        } catch (const db::DbError &e) {
            ADD_FAILURE() << e.message().toStdString();
        }
    }
}

} // namespace
