#include "db/account_set_store.h"
#include "db/account_template.h"
#include "db/embedded_store.h"
#include "db/server_store.h"
#include "db/schema.h"
#include "db/db_error.h"
#include "support/account_fixture.h"

#include <QCoreApplication>
#include <QDate>
#include <QDateTime>
#include <QSqlQuery>
#include <QDir>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

// The same account-set life on this computer's folder and on the test server.
class AccountStoreTest : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    std::unique_ptr<db::AccountSetStore> store;
    QString master;
    QString prefix;

    void SetUp() override
    {
        if (!testsupport::testBackendAvailable())
            GTEST_SKIP() << "no PostgreSQL test server configured";
        if (testsupport::testBackend() == db::Backend::Sqlite) {
            store = std::make_unique<db::EmbeddedStore>(QDir(dir.path()).filePath("data"));
            return;
        }
        static int counter = 0;
        const QString tag = QStringLiteral("%1_%2").arg(QCoreApplication::applicationPid()).arg(counter++);
        master = QStringLiteral("jxct_master_") + tag;
        prefix = QStringLiteral("jxct_") + tag + QLatin1Char('_');
        store = std::make_unique<db::ServerStore>(testsupport::testServer(), master, prefix);
    }

    void TearDown() override
    {
        store.reset();
        if (master.isEmpty())
            return;
        auto admin = db::Connection::openPostgres(testsupport::testServer(), "postgres");
        db::Rows q = admin->exec("SELECT datname FROM pg_database WHERE datname LIKE ? OR datname = ?",
                                  {prefix + "%", master});
        QStringList names;
        while (q.next())
            names << q.value(0).toString();
        for (const QString &n : names)
            admin->execute("DROP DATABASE IF EXISTS " + db::quotedIdentifier(n) + " WITH (FORCE)");
    }
    QString file(const QString &name) const { return QDir(dir.path()).filePath(name); }

    void createListed(const QString &code, const QString &name)
    {
        store->createDatabase(code);
        store->addToList(code, name);
    }
    // An embedded set ZT01 in a folder of its own beside the store, for a move between
    // the backends; `fill` writes its rows before it is backed up into `bak`.
    void backUpEmbeddedSet(const QString &bak, const std::function<void(db::Connection &)> &fill)
    {
        db::EmbeddedStore local(QDir(dir.path()).filePath("local"));
        local.createList();
        local.createDatabase("ZT01");
        auto conn = local.openSet("ZT01");
        fill(*conn);
        local.backup(*conn, "ZT01", bak);
    }
    // Lists set ZT01 in the store and restores `bak` over it.
    void restoreListed(const QString &bak)
    {
        store->createList();
        createListed("ZT01", "一");
        store->restore("ZT01", bak);
    }
};

TEST_F(AccountStoreTest, FirstStartCreatesListAndDemoSet)
{
    EXPECT_FALSE(store->listExists());
    store->createList();
    EXPECT_TRUE(store->listExists());
    EXPECT_FALSE(store->isListed(db::AccountSetStore::DemoCode));
    createListed(db::AccountSetStore::DemoCode, db::AccountSetStore::DemoName);

    const auto sets = store->listSets();
    ASSERT_EQ(sets.size(), 1);
    EXPECT_EQ(sets[0].id, 1);
    EXPECT_EQ(sets[0].code, QStringLiteral("YS888888"));
    EXPECT_EQ(sets[0].name, QStringLiteral("演示数据库"));
    auto conn = store->openSet("ys888888");
    EXPECT_EQ(conn->scalar("SELECT count(*) FROM xtpz").toInt(), 1);
}

TEST_F(AccountStoreTest, ListOrderIdsAndEdits)
{
    store->createList();
    createListed("AA", "甲");
    createListed("BB", "乙");
    createListed("CC", "丙");
    store->updateListRow({0, "BB", "乙改", true});
    const auto sets = store->listSets();
    ASSERT_EQ(sets.size(), 3);
    EXPECT_EQ(sets[0].code, QStringLiteral("BB"));
    EXPECT_EQ(sets[0].name, QStringLiteral("乙改"));
    EXPECT_EQ(sets[1].code, QStringLiteral("AA"));
    EXPECT_EQ(sets[2].id, 3);
    EXPECT_TRUE(store->isListed("cc"));
    // A name with quotes is stored as it stands.
    createListed("DD", "O'Brien; DROP TABLE erp_ztmc --");
    EXPECT_EQ(store->listSets().last().name, QStringLiteral("O'Brien; DROP TABLE erp_ztmc --"));
}

TEST_F(AccountStoreTest, BackupChangeRestore)
{
    store->createList();
    createListed("ZT01", "一");
    const QString bak = file(db::proposedBackupName("ZT01", QDate(2008, 3, 5)));
    EXPECT_TRUE(bak.endsWith("ZT01-2008-3-5.bak"));
    {
        auto conn = store->openSet("ZT01");
        conn->execute("INSERT INTO ckbm (ckbm, ckmc) VALUES ('CK001', '总仓')");
        store->backup(*conn, "ZT01", bak);
        conn->execute("INSERT INTO ckbm (ckbm, ckmc) VALUES ('CK002', '门店')");
        // The set is open: restore must wait.
        EXPECT_THROW(store->restore("ZT01", bak), db::SetInUseError);
    }
    store->restore("ZT01", bak);
    auto conn = store->openSet("ZT01");
    EXPECT_EQ(conn->scalar("SELECT count(*) FROM ckbm").toInt(), 1);
    // A backup overwrites an older file of the same name.
    store->backup(*conn, "ZT01", bak);
    EXPECT_TRUE(db::AccountSetStore::isBackupOf(bak, "ZT01"));
}

TEST_F(AccountStoreTest, RestoreRefusesForeignOrBrokenFiles)
{
    store->createList();
    createListed("ZT01", "一");
    createListed("ZT02", "二");
    const QString other = file("other.bak");
    {
        auto conn = store->openSet("ZT02");
        store->backup(*conn, "ZT02", other);
    }
    QFile junk(file("junk.bak"));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("not a database at all");
    junk.close();

    {
        auto conn = store->openSet("ZT01");
        conn->execute("INSERT INTO ckbm (ckbm, ckmc) VALUES ('CK001', '总仓')");
    }
    for (const QString &f : {other, junk.fileName(), file("missing.bak")})
        EXPECT_THROW(store->restore("ZT01", f), db::DbError) << f.toStdString();
    auto conn = store->openSet("ZT01");
    EXPECT_EQ(conn->scalar("SELECT count(*) FROM ckbm").toInt(), 1);
}

// A file that passes for a backup of the set but is not a whole one (only the identity
// table, a table missing, another schema version) is refused before anything is changed.
TEST_F(AccountStoreTest, RestoreRefusesFilesThatAreNoWholeBackup)
{
    store->createList();
    createListed("ZT01", "一");
    const QString good = file("good.bak");
    {
        auto conn = store->openSet("ZT01");
        conn->execute("INSERT INTO ckbm (ckbm, ckmc) VALUES ('CK001', '总仓')");
        store->backup(*conn, "ZT01", good);
    }
    ASSERT_TRUE(db::AccountSetStore::isBackupOf(good, "ZT01"));

    struct Case
    {
        const char *name;
        QStringList statements;  // applied to a copy of the good backup, or to a new file
        bool fromGood;
        db::BackupCheck reason;
    };
    const Case cases[] = {
        {"identity only",
         {"CREATE TABLE ztxx (code VARCHAR(20))", "INSERT INTO ztxx (code) VALUES ('ZT01')",
          QStringLiteral("PRAGMA user_version = %1").arg(db::AccountSchemaVersion)},
         false, db::BackupCheck::NotABackup},
        {"another database", {"CREATE TABLE notes (line TEXT)"}, false,
         db::BackupCheck::NotABackup},
        {"a table missing", {"DROP TABLE ckbm"}, true, db::BackupCheck::NotABackup},
        {"older schema", {"PRAGMA user_version = 1"}, true, db::BackupCheck::OtherVersion},
        {"newer schema",
         {QStringLiteral("PRAGMA user_version = %1").arg(db::AccountSchemaVersion + 1)}, true,
         db::BackupCheck::OtherVersion},
        {"another set", {"UPDATE ztxx SET code = 'ZT02'"}, true, db::BackupCheck::OtherSet},
    };
    const auto refusedFor = [&](const QString &f, db::BackupCheck reason) {
        EXPECT_EQ(db::AccountSetStore::checkBackup(f, "ZT01"), reason);
        EXPECT_FALSE(db::AccountSetStore::isBackupOf(f, "ZT01"));
        try {
            store->restore("ZT01", f);
            ADD_FAILURE() << "restored";
        } catch (const db::BackupRefusedError &e) {
            EXPECT_EQ(e.reason(), reason);
        }
        auto conn = store->openSet("ZT01");
        EXPECT_EQ(conn->scalar("SELECT count(*) FROM ckbm").toInt(), 1);
        EXPECT_EQ(conn->scalar("SELECT count(*) FROM xtpz").toInt(), 1);
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString f = file(QString::fromLatin1(c.name) + ".bak");
        if (c.fromGood)
            ASSERT_TRUE(QFile::copy(good, f));
        {
            auto conn = db::Connection::openSqlite(f);
            conn->executeScript(c.statements);
            conn->scalar("PRAGMA journal_mode=DELETE");
        }
        refusedFor(f, c.reason);
    }

    // Files that are no database at all, or cannot be read.
    const QString text = file("notes.bak");
    {
        QFile out(text);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write("这不是备份文件\n");
    }
    const QString damaged = file("damaged.bak");
    {
        QFile in(good);
        ASSERT_TRUE(in.open(QIODevice::ReadOnly));
        QByteArray bytes = in.readAll();
        // The header stays; the pages after the first are overwritten.
        bytes.replace(4096, bytes.size() - 4096, QByteArray(bytes.size() - 4096, '\x5a'));
        QFile out(damaged);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bytes);
    }
    const struct
    {
        QString file;
        db::BackupCheck reason;
    } files[] = {{text, db::BackupCheck::NotABackup},
                 {file("empty.bak"), db::BackupCheck::NotABackup},
                 {damaged, db::BackupCheck::Unreadable},
                 {file("missing.bak"), db::BackupCheck::Unreadable}};
    {
        QFile empty(files[1].file);
        ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
    }
    for (const auto &c : files) {
        SCOPED_TRACE(c.file.toStdString());
        refusedFor(c.file, c.reason);
    }
}

// Backups hold password hashes and all business data: only their owner reads them. A
// backup killed halfway leaves its temporary file behind; the next one clears it away.
TEST_F(AccountStoreTest, BackupsArePrivateAndClearWhatAKilledOneLeft)
{
    store->createList();
    createListed("ZT01", "一");
    const QString uuid = "0123456789abcdef0123456789abcdef";
    const QString stale = file("ZT01-2008-3-4.bak." + uuid + ".tmp");
    const QString fresh = file("ZT01-2008-3-5.bak." + QString(uuid).replace('0', 'f') + ".tmp");
    const QString foreign = file("notes.tmp");
    for (const QString &f : {stale, stale + "-journal", fresh, foreign}) {
        QFile out(f);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write("partial");
        out.flush();
        if (f.startsWith(stale))
            out.setFileTime(QDateTime::currentDateTime().addDays(-1),
                            QFileDevice::FileModificationTime);
    }

    const QString bak = file("ZT01-2008-3-6.bak");
    {
        auto conn = store->openSet("ZT01");
        store->backup(*conn, "ZT01", bak);
    }
    const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup
                                      | QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
    EXPECT_EQ(QFile::permissions(bak) & others, QFile::Permissions());
    EXPECT_FALSE(QFile::exists(stale));
    EXPECT_FALSE(QFile::exists(stale + "-journal"));
    EXPECT_TRUE(QFile::exists(fresh)) << "a backup at work elsewhere";
    EXPECT_TRUE(QFile::exists(foreign));
    EXPECT_TRUE(db::AccountSetStore::isBackupOf(bak, "ZT01"));
}

TEST_F(AccountStoreTest, DropRefusesSetInUse)
{
    store->createList();
    createListed("ZT01", "一");
    {
        auto pos = store->openSet("ZT01");
        EXPECT_THROW(store->dropDatabase("ZT01"), db::SetInUseError);
    }
    store->dropDatabase("ZT01");
    store->removeFromList("ZT01");
    EXPECT_FALSE(store->isListed("ZT01"));
    // Nothing of the set stays behind in the data folder, its lock file neither.
    if (testsupport::testBackend() == db::Backend::Sqlite) {
        EXPECT_EQ(QDir(file("data")).entryList({"ZT01*"}, QDir::Files), QStringList());
    }
    EXPECT_THROW(store->openSet("ZT01"), db::DbError);
    // A set created again under the same code starts empty.
    createListed("ZT01", "一");
    EXPECT_EQ(store->openSet("ZT01")->scalar("SELECT count(*) FROM ckbm").toInt(), 0);
}

} // namespace

namespace {

// A shop that starts on one computer moves its set onto the server by a backup taken on
// one backend and restored on the other, and back again.
TEST_F(AccountStoreTest, BackupMovesBetweenBackends)
{
    if (testsupport::testBackend() != db::Backend::Postgres)
        GTEST_SKIP() << "needs both backends";
    db::EmbeddedStore local(QDir(dir.path()).filePath("local"));
    local.createList();
    local.createDatabase("ZT01");
    const QString bak = file("move.bak");
    {
        auto conn = local.openSet("ZT01");
        conn->execute("INSERT INTO spbm (spbm, spmc, kcsl, kcje, cbjj) VALUES (?, ?, ?, ?, ?)",
                      {"SP00001", "苹果 'red'", 3.5, 7.25, 2.071429});
        conn->execute("INSERT INTO prindx (id, djlx, djbh, rq, je) VALUES (1, 4, ?, ?, ?)",
                      {"XS-2008-03-05-1", QDate(2008, 3, 5), 12.34});
        // The set's own template of the key makes way for one with bytes of every kind.
        conn->execute("DELETE FROM report WHERE form = 'kcbj'");
        conn->execute("INSERT INTO report (id, form, reportname, report) VALUES (1, 'kcbj', 'a', ?)",
                      {QByteArray("\x00\x01\xff", 3)});
        conn->execute("INSERT INTO dqbm (PARENT, dqbm, dqmc) VALUES (0, '01', '华东')");
        local.backup(*conn, "ZT01", bak);
    }

    store->createList();
    store->createDatabase("ZT01");
    store->addToList("ZT01", "一");
    store->restore("ZT01", bak);
    {
        auto conn = store->openSet("ZT01");
        EXPECT_EQ(conn->scalar("SELECT spmc FROM spbm WHERE spbm = 'sp00001'").toString(),
                  QStringLiteral("苹果 'red'"));
        EXPECT_DOUBLE_EQ(conn->scalar("SELECT kcje FROM spbm").toDouble(), 7.25);
        EXPECT_EQ(db::toDate(conn->scalar("SELECT rq FROM prindx WHERE id = 1")), QDate(2008, 3, 5));
        EXPECT_EQ(conn->scalar("SELECT report FROM report WHERE form = 'kcbj'").toByteArray(), QByteArray("\x00\x01\xff", 3));
        // Identity values continue above the restored rows.
        conn->execute("INSERT INTO dqbm (PARENT, dqbm, dqmc) VALUES (0, '02', '华南')");
        EXPECT_EQ(conn->scalar("SELECT max(ID) FROM dqbm").toInt(), 2);
        conn->execute("UPDATE spbm SET kcsl = 4");
        store->backup(*conn, "ZT01", bak);
    }
    local.restore("ZT01", bak);
    auto back = local.openSet("ZT01");
    EXPECT_DOUBLE_EQ(back->scalar("SELECT kcsl FROM spbm").toDouble(), 4.0);
    EXPECT_EQ(back->scalar("SELECT count(*) FROM dqbm").toInt(), 2);
}

// A set restored onto the server is planned on its rows at once: every restored table has
// the server's statistics (a row count and column statistics) before the first report, not
// only once the server's own analysis has come round. Tables of every size count, so that
// a handful of rows in a small table is known as well as a thousand in a large one.
TEST_F(AccountStoreTest, RestoredServerSetHasPlannerStatistics)
{
    if (testsupport::testBackend() != db::Backend::Postgres)
        GTEST_SKIP() << "planner statistics are the server's";
    const QString bak = file("stats.bak");
    backUpEmbeddedSet(bak, [](db::Connection &conn) {
        db::Transaction tx(conn);
        conn.execute("INSERT INTO spbm (spbm, spmc) VALUES ('SP1', '一')");
        for (int id = 1; id <= 1000; ++id)
            conn.execute("INSERT INTO prindx (id, djlx, djbh, rq, je) VALUES (?, 4, ?, ?, ?)",
                         {id, QStringLiteral("XS-%1").arg(id), QDate(2024, 1, 1).addDays(id % 300),
                          id * 1.5});
        tx.commit();
    });
    restoreListed(bak);
    auto conn = store->openSet("ZT01");
    int restored = 0;
    for (const db::TableDef &t : db::accountTables()) {
        const int rows = conn->scalar("SELECT count(*) FROM " + t.name).toInt();
        if (rows == 0)
            continue;
        ++restored;
        SCOPED_TRACE(t.name.toStdString());
        const QVariantList stats = conn->firstRow(
            "SELECT c.reltuples, (SELECT count(*) FROM pg_stats s "
            "WHERE s.schemaname = current_schema() AND s.tablename = c.relname) "
            "FROM pg_class c WHERE c.relname = lower(?) "
            "AND c.relnamespace = current_schema()::regnamespace",
            {t.name});
        ASSERT_EQ(stats.size(), 2);
        EXPECT_EQ(stats.at(0).toDouble(), rows);
        EXPECT_GT(stats.at(1).toInt(), 0);
    }
    // The seed rows and the documents above.
    EXPECT_GT(restored, 3);
}

} // namespace

namespace {

// A code names a file inside the data folder only.
TEST_F(AccountStoreTest, CodeCannotLeaveTheDataFolder)
{
    if (testsupport::testBackend() != db::Backend::Sqlite)
        GTEST_SKIP() << "embedded backend only";
    store->createList();
    for (const QString code : {"/", "../ZT", "A/B", "A\\B", ".HIDDEN", "A\nB", ""})
        EXPECT_THROW(store->createDatabase(code), db::DbError) << code.toStdString();
    EXPECT_FALSE(QFile::exists(file("ZT.db")));
    EXPECT_FALSE(QFile::exists("/.db"));
    store->createDatabase("AB-");
    EXPECT_NO_THROW(store->openSet("ab-"));
}

} // namespace

namespace {

// A value of every column kind that a copy could bend: texts with tabs, newlines, carriage
// returns, backslashes and quotes, whole numbers at their limits, doubles that need all
// their digits, dates and times, bytes of every kind. Row `k` (1 or 2) differs in every
// value, so that unique keys hold beside each other and beside the seed rows.
QVariant edgeValue(const db::ColumnDef &c, int k)
{
    switch (c.kind) {
    case db::ColumnKind::Text:
    case db::ColumnKind::Char: {
        const QString text = QStringLiteral("%1\t制表\n换行\\反斜\\N\r回车'引号\"末").arg(k);
        return c.width > 0 ? text.left(c.width) : text;
    }
    case db::ColumnKind::Int:
        return qlonglong(2147483647 - k);
    case db::ColumnKind::SmallInt:
        return qlonglong(-32768 + k);
    case db::ColumnKind::BigInt:
        return qlonglong(9007199254740993LL + k);
    case db::ColumnKind::Flag:
        return qlonglong(k % 2);
    case db::ColumnKind::Float:
        return k == 1 ? 0.1 + 0.2 : -123456789.123456;
    case db::ColumnKind::Amount:
        return k == 1 ? 999999999999.99 : -0.01;
    case db::ColumnKind::Decimal4:
        return k == 1 ? 123456789.1234 : -0.0001;
    case db::ColumnKind::Date:
        return QDate(2024, 2, 28).addDays(k);
    case db::ColumnKind::DateTime:
        return QDateTime(QDate(2024, 2, 28).addDays(k), QTime(23, 59, 58));
    case db::ColumnKind::Blob:
        return QByteArray("\x00\t\n\\\xff", 5) + QByteArray(1, char(k));
    }
    return {};
}

// A value as both backends give it back, in one comparable text: numbers to the places
// the column keeps, dates and times as ISO text, bytes in hex.
QString comparable(const db::ColumnDef &c, const QVariant &v)
{
    if (v.isNull())
        return QStringLiteral("<null>");
    switch (c.kind) {
    case db::ColumnKind::Int:
    case db::ColumnKind::SmallInt:
    case db::ColumnKind::BigInt:
    case db::ColumnKind::Flag:
        return QString::number(v.toLongLong());
    case db::ColumnKind::Float:
        return QString::number(v.toDouble(), 'g', 17);
    case db::ColumnKind::Amount:
        return QString::number(v.toDouble(), 'f', 2);
    case db::ColumnKind::Decimal4:
        return QString::number(v.toDouble(), 'f', 4);
    case db::ColumnKind::Date:
        return db::toDate(v).toString(Qt::ISODate);
    case db::ColumnKind::DateTime:
        return db::toDateTime(v).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    case db::ColumnKind::Blob:
        return QString::fromLatin1(v.toByteArray().toHex());
    case db::ColumnKind::Text:
    case db::ColumnKind::Char:
        break;
    }
    return v.toString();
}

// Every row of `table`, each as one text, sorted.
std::vector<std::string> tableRows(db::Connection &conn, const db::TableDef &table)
{
    QStringList cols;
    for (const db::ColumnDef &c : table.columns)
        cols << c.name;
    db::Rows q = conn.exec("SELECT " + cols.join(',') + " FROM " + table.name);
    QStringList rows;
    while (q.next()) {
        QStringList values;
        for (int i = 0; i < table.columns.size(); ++i)
            values << comparable(table.columns[i], q.value(i));
        rows << values.join(QStringLiteral(" | "));
    }
    rows.sort();
    std::vector<std::string> out;
    for (const QString &r : rows)
        out.push_back(r.toStdString());
    return out;
}

// Two rows in every table of the set: one with a value in every column, one with nulls
// wherever a column takes them (a column of a unique index keeps a value).
void fillEveryTable(db::Connection &conn)
{
    db::Transaction tx(conn);
    for (const db::TableDef &t : db::accountTables()) {
        // The identity table keeps the one row that names the set.
        if (db::isDerivedTable(t.name) || t.name == "ztxx")
            continue;
        QSet<QString> uniqueColumns;
        for (const db::IndexDef &i : t.indexes) {
            if (i.unique)
                uniqueColumns.unite(QSet<QString>(i.columns.begin(), i.columns.end()));
        }
        for (int k = 1; k <= 2; ++k) {
            QStringList cols;
            QStringList marks;
            QVariantList values;
            for (const db::ColumnDef &c : t.columns) {
                const bool keyed = c.notNull || c.identity || t.primaryKey.contains(c.name)
                    || uniqueColumns.contains(c.name);
                cols << c.name;
                marks << "?";
                values << (k == 2 && !keyed ? QVariant() : edgeValue(c, k));
            }
            conn.execute("INSERT INTO " + t.name + " (" + cols.join(',') + ") VALUES ("
                             + marks.join(',') + ")",
                         values);
        }
    }
    tx.commit();
}

// Rows enough that the restore reports its progress on the way through a table, and that
// the server builds that table's indexes after its rows.
void fillManyDocuments(db::Connection &conn, int documents)
{
    db::Transaction tx(conn);
    if (conn.backend() == db::Backend::Sqlite)
        conn.execute("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
                     "INSERT INTO prindx (id, djlx, djbh, rq, je) "
                     "SELECT i, 4, 'XS-' || i, date('2024-01-01', '+' || (i % 300) || ' days'), "
                     "i * 1.5 FROM n",
                     {documents});
    else
        conn.execute("INSERT INTO prindx (id, djlx, djbh, rq, je) "
                     "SELECT i, 4, 'XS-' || i, DATE '2024-01-01' + i % 300, i * 1.5 "
                     "FROM generate_series(1, ?::integer) AS n(i)",
                     {documents});
    tx.commit();
}

// A set restored onto the server equals its backup row for row: every table, every column
// kind, nulls, and texts with tabs, newlines and backslashes. Identities continue above
// the restored rows and the indexes are there again.
TEST_F(AccountStoreTest, RestoredSetEqualsTheBackupRowForRow)
{
    const QString bak = file("every.bak");
    backUpEmbeddedSet(bak, [](db::Connection &conn) {
        fillEveryTable(conn);
        fillManyDocuments(conn, 12000);
    });
    restoreListed(bak);
    auto backup = db::Connection::openSqlite(bak, 1000, db::Connection::ReadOnly);
    auto restored = store->openSet("ZT01");
    for (const db::TableDef &t : db::accountTables()) {
        SCOPED_TRACE(t.name.toStdString());
        const std::vector<std::string> expected = tableRows(*backup, t);
        if (!db::isDerivedTable(t.name) && t.name != "ztxx")
            EXPECT_GE(expected.size(), 2u);
        EXPECT_EQ(tableRows(*restored, t), expected);
    }
    for (const db::TableDef &t : db::accountTables()) {
        for (const db::IndexDef &i : t.indexes) {
            SCOPED_TRACE(i.name.toStdString());
            const QString present = restored->backend() == db::Backend::Postgres
                ? "SELECT count(*) FROM pg_indexes WHERE indexname = lower(?)"
                : "SELECT count(*) FROM sqlite_master WHERE type = 'index' AND name = ?";
            EXPECT_EQ(restored->scalar(present, {i.name}).toInt(), 1);
        }
    }
    // The document ids continue above the restored ones.
    restored->execute("INSERT INTO dqbm (PARENT, dqbm, dqmc) VALUES (0, 'new', '新')");
    EXPECT_GT(restored->scalar("SELECT ID FROM dqbm WHERE dqbm = 'new'").toLongLong(),
              2147483647 - 2);
}

// A backup and a restore tell how far they have come: each table's rows as they go and
// all of them at its end, in order, on the server; the pages of the file on this computer.
TEST_F(AccountStoreTest, BackupAndRestoreReportTheirProgress)
{
    const QString bak = file("progress.bak");
    store->createList();
    createListed("ZT01", "一");
    std::vector<db::CopyProgress> backedUp;
    {
        auto conn = store->openSet("ZT01");
        fillManyDocuments(*conn, 20000);
        store->backup(*conn, "ZT01", bak,
                      [&](const db::CopyProgress &p) { backedUp.push_back(p); });
    }
    std::vector<db::CopyProgress> restored;
    store->restore("ZT01", bak, [&](const db::CopyProgress &p) { restored.push_back(p); });

    using Step = db::CopyProgress::Step;
    for (const auto *reports : {&backedUp, &restored}) {
        SCOPED_TRACE(reports == &backedUp ? "backup" : "restore");
        ASSERT_FALSE(reports->empty());
        if (testsupport::testBackend() == db::Backend::Sqlite) {
            for (const db::CopyProgress &p : *reports) {
                EXPECT_EQ(p.step, Step::Pages);
                EXPECT_LE(p.done, p.total);
            }
            EXPECT_EQ(reports->back().done, reports->back().total);
            EXPECT_GT(reports->back().total, 0);
            continue;
        }
        // The rows of prindx as they go, the last report of each table at its whole.
        std::vector<qint64> prindx;
        qint64 allDone = 0;
        for (const db::CopyProgress &p : *reports) {
            if (p.step != Step::Rows)
                continue;
            EXPECT_GE(p.allDone, allDone);
            EXPECT_LE(p.allDone, p.allTotal);
            EXPECT_LE(p.done, p.total);
            allDone = p.allDone;
            if (p.table == "prindx")
                prindx.push_back(p.done);
        }
        EXPECT_EQ(prindx, (std::vector<qint64>{16384, 20000}));
        EXPECT_EQ(allDone, reports->back().allTotal);
    }
    if (testsupport::testBackend() == db::Backend::Postgres) {
        // The restore then builds the large table's indexes and refreshes the statistics.
        std::vector<QString> after;
        for (const db::CopyProgress &p : restored) {
            if (p.step != Step::Rows)
                after.push_back(QString::number(int(p.step)) + p.table);
        }
        EXPECT_EQ(after, (std::vector<QString>{QString::number(int(Step::Indexes)) + "prindx",
                                               QString::number(int(Step::Statistics))}));
    }
    auto conn = store->openSet("ZT01");
    EXPECT_EQ(conn->scalar("SELECT count(*) FROM prindx").toInt(), 20000);
}

} // namespace
