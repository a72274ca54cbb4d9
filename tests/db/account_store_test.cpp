#include "db/account_set_store.h"
#include "db/account_template.h"
#include "db/embedded_store.h"
#include "db/server_store.h"
#include "db/schema.h"
#include "db/schema_upgrade.h"
#include "db/set_identity.h"
#include "db/db_error.h"
#include "support/account_fixture.h"
#include "db/account_store_fixture.h"

#include <QCoreApplication>
#include <QDate>
#include <QDateTime>
#include <QSqlQuery>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QSet>
#include <QTemporaryDir>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

using dbtest::AccountStoreTest;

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

// A set made by an older version and not opened since is restored onto: its tables are
// brought up to date first, and the restore gives it a life of its own as any other.
TEST_F(AccountStoreTest, RestoreOntoASetOfAnOlderVersion)
{
    store->createList();
    createListed("ZT01", "一");
    const QString bak = file("ZT01.bak");
    QString before;
    {
        auto conn = store->openSet("ZT01");
        before = db::accountSetIdentity(*conn);
        conn->execute("INSERT INTO ckbm (ckbm, ckmc) VALUES ('CK001', '总仓')");
        store->backup(*conn, "ZT01", bak);
        // The set as the version before set lives left it.
        conn->execute("DROP TABLE ztbs");
        db::storeSchemaVersion(*conn, 20);
    }
    store->restore("ZT01", bak);
    auto conn = store->openSet("ZT01");
    EXPECT_EQ(conn->scalar("SELECT count(*) FROM ckbm").toInt(), 1);
    EXPECT_EQ(db::storedSchemaVersion(*conn), db::AccountSchemaVersion);
    const QString after = db::accountSetIdentity(*conn);
    EXPECT_NE(after, before);
    EXPECT_EQ(conn->scalar("SELECT count(*) FROM ztbs WHERE ztid = ?", {after}).toInt(), 1);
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

// A backup brings rows and nothing else: a file holding any object the schema does not have
// (one that would act in the set once restored, as a trigger clearing the passwords) is no
// backup and changes nothing; a trigger of the schema's own name comes back as the schema
// makes it, whatever the file says it does.
TEST_F(AccountStoreTest, RestoreRefusesObjectsTheSchemaDoesNotHave)
{
    store->createList();
    createListed("ZT01", "一");
    const QString good = file("good.bak");
    {
        auto conn = store->openSet("ZT01");
        conn->execute("INSERT INTO czyxx (id, name, mm) VALUES (90, '管理员', 'secret')");
        store->backup(*conn, "ZT01", good);
        conn->execute("INSERT INTO ckbm (ckbm, ckmc) VALUES ('CK001', '总仓')");
    }
    const QString wipe = "BEGIN UPDATE czyxx SET mm = ''; END";
    // Each refusal names what the program would never have made.
    const auto foreign = [](const QString &object) {
        return QStringLiteral("备份文件中有本程序不会建立的%1，不能恢复。帐套没有改变。").arg(object);
    };
    const struct
    {
        const char *name;
        QStringList statements;
        bool accepted;
        QString refusal;
    } cases[] = {
        {"a trigger", {"CREATE TRIGGER wipe AFTER INSERT ON czyxx " + wipe}, false,
         foreign("触发器 wipe")},
        {"a view", {"CREATE VIEW passwords AS SELECT name, mm FROM czyxx"}, false,
         foreign("视图 passwords")},
        {"a table", {"CREATE TABLE notes (line TEXT)"}, false, foreign("表 notes")},
        {"a virtual table", {"CREATE VIRTUAL TABLE found USING fts5(line)"}, false,
         foreign("虚拟表 found")},
        {"a column", {"ALTER TABLE czyxx ADD COLUMN note TEXT"}, false,
         "备份文件中表 czyxx 的定义有本程序的帐套所没有的内容（列 note 是本程序的帐套所没有的），"
         "不能恢复。帐套没有改变。"},
        {"an index", {"CREATE INDEX ix_czyxx_mm ON czyxx (mm)"}, false,
         foreign("索引 ix_czyxx_mm")},
        {"a schema trigger on another table",
         {"DROP TRIGGER djbhjs_ins", "CREATE TRIGGER djbhjs_ins AFTER INSERT ON czyxx " + wipe},
         false, foreign("触发器 djbhjs_ins")},
        {"a schema trigger doing something else",
         {"DROP TRIGGER djbhjs_ins", "CREATE TRIGGER djbhjs_ins AFTER INSERT ON prindx " + wipe},
         true, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString f = changedCopy(good, QString::fromLatin1(c.name) + ".bak", c.statements);
        EXPECT_EQ(db::AccountSetStore::checkBackup(f, "ZT01") == db::BackupCheck::Backup,
                  c.accepted);
        if (!c.accepted) {
            try {
                store->restore("ZT01", f);
                ADD_FAILURE() << "restored";
            } catch (const db::BackupRefusedError &e) {
                // A column of its own is a table defined otherwise, which is named.
                EXPECT_EQ(e.reason(), QString::fromLatin1(c.name) == "a column"
                                          ? db::BackupCheck::Definition
                                          : db::BackupCheck::ForeignObject);
                EXPECT_EQ(e.message().toStdString(), c.refusal.toStdString());
            }
            auto conn = store->openSet("ZT01");
            EXPECT_EQ(conn->scalar("SELECT count(*) FROM ckbm").toInt(), 1);
            continue;
        }
        store->restore("ZT01", f);
        auto conn = store->openSet("ZT01");
        EXPECT_EQ(conn->scalar("SELECT count(*) FROM ckbm").toInt(), 0);
        conn->execute("INSERT INTO prindx (id, djlx, djbh, rq) VALUES (1, 4, 'XS-1', ?)",
                      {QDate(2024, 3, 1)});
        EXPECT_EQ(conn->scalar("SELECT mm FROM czyxx WHERE id = 90").toString(),
                  QStringLiteral("secret"));
        EXPECT_EQ(conn->scalar("SELECT js FROM djbhjs").toInt(), 1);
    }
}

// Sets, backups and the temporary files they are written through are the owner's alone
// from their first byte, and so is the data folder, whatever the process's umask.
TEST_F(AccountStoreTest, SetsBackupsAndTheirTemporariesArePrivate)
{
    if (testsupport::testBackend() != db::Backend::Sqlite)
        GTEST_SKIP() << "files of the embedded database";
    const mode_t oldMask = ::umask(022);
    const auto putMaskBack = qScopeGuard([oldMask] { ::umask(oldMask); });
    const auto mode = [](const QString &path) {
        struct stat st{};
        return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 0777)
                                                                     : -1;
    };
    const QString data = QDir(dir.path()).filePath("private");
    auto local = std::make_unique<db::EmbeddedStore>(data);
    local->createList();
    local->createDatabase("ZT01");
    const QString set = QDir(data).filePath("ZT01.db");
    // Every file of the data folder, temporaries included, as it is while a copy works.
    QStringList open;
    const auto look = [&](const QString &folder) {
        QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString f = it.next();
            // The lock files hold nothing; everything else is a database or its log.
            if (!f.endsWith(QLatin1String(".lock")) && mode(f) != 0600)
                open << QStringLiteral("%1 %2").arg(f).arg(mode(f), 0, 8);
        }
    };
    const QString bakFolder = QDir(dir.path()).filePath("bak");
    QDir().mkpath(bakFolder);
    const QString bak = QDir(bakFolder).filePath("ZT01.bak");
    {
        auto conn = local->openSet("ZT01");
        conn->execute("INSERT INTO ckbm (ckbm, ckmc) VALUES ('CK001', '总仓')");
        local->backup(*conn, "ZT01", bak, [&](const db::CopyProgress &) { look(bakFolder); });
        look(data);  // the set with its log and shared memory, the list likewise
    }
    int restoring = 0;
    local->restore("ZT01", bak, [&](const db::CopyProgress &) {
        ++restoring;
        look(data);
    });
    look(bakFolder);
    EXPECT_GT(restoring, 0);
    EXPECT_EQ(open, QStringList());
    EXPECT_EQ(mode(data), 0700);
    EXPECT_EQ(mode(set), 0600);
    EXPECT_EQ(mode(QDir(data).filePath("master.db")), 0600);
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
        if (c.fromGood) {
            ASSERT_TRUE(QFile::copy(good, f));
        }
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
                 {damaged, db::BackupCheck::Damaged},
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

// A backup holding a value the server refuses (a damaged or edited file) is refused before
// the value goes, on either backend, in the house's words naming the table, the row and the
// column; the set keeps what it had.
TEST_F(AccountStoreTest, RestoreRefusesValuesTheServerWouldNotHold)
{
    store->createList();
    createListed("ZT01", "一");
    const QString good = file("good.bak");
    {
        auto conn = store->openSet("ZT01");
        for (int i = 1; i <= 3; ++i) {
            conn->execute("INSERT INTO spbm (spbm, spmc) VALUES (?, ?)",
                          {QStringLiteral("SP0%1").arg(i), QStringLiteral("商品%1").arg(i)});
            conn->execute("INSERT INTO prindx (id, djlx, djbh, rq, je) VALUES (?, 4, ?, ?, ?)",
                          {i, QStringLiteral("XS-%1").arg(i), QDate(2024, 3, i), 10 * i});
        }
        store->backup(*conn, "ZT01", good);
    }
    // The row of `where` in table `table` of the backup, in the file's order.
    const auto rowOf = [&](const QString &table, const QString &where) {
        auto conn = db::Connection::openSqlite(good);
        return conn->scalar(QStringLiteral("SELECT count(*) FROM %1 WHERE rowid <= "
                                           "(SELECT rowid FROM %1 WHERE %2)")
                                .arg(table, where))
            .toInt();
    };
    const QString tail = QStringLiteral("，不能恢复。帐套没有改变。");
    struct Case
    {
        const char *name;
        QString change;
        QVariantList values;
        QString message;
    };
    const Case cases[] = {
        // Longer than 60 characters can be in bytes: refused by its length, unread.
        {"a goods name of 1.4 MB", "UPDATE spbm SET spmc = ? WHERE spbm = 'SP02'",
         {QString(1400000, QLatin1Char('x'))},
         QStringLiteral("备份文件中表 spbm 的第 %1 行（spbm 为 SP02）的 spmc 有 1400000 个字节，"
                        "超过 60 个字")
                 .arg(rowOf("spbm", "spbm = 'SP02'"))
             + tail},
        {"a goods name of 61 characters", "UPDATE spbm SET spmc = ? WHERE spbm = 'SP02'",
         {QString(61, QChar(0x5546))},
         QStringLiteral("备份文件中表 spbm 的第 %1 行（spbm 为 SP02）的 spmc 有 61 个字，"
                        "超过 60 个字")
                 .arg(rowOf("spbm", "spbm = 'SP02'"))
             + tail},
        {"a date that is none", "UPDATE prindx SET rq = 'not a date' WHERE id = 2", {},
         QStringLiteral("备份文件中表 prindx 的第 %1 行（id 为 2）的 rq “not a date”不是日期")
                 .arg(rowOf("prindx", "id = 2"))
             + tail},
        {"an amount in letters", "UPDATE prindx SET je = 'abc' WHERE id = 3", {},
         QStringLiteral("备份文件中表 prindx 的第 %1 行（id 为 3）的 je “abc”不是数字")
                 .arg(rowOf("prindx", "id = 3"))
             + tail},
        {"a type beyond a small number", "UPDATE prindx SET djlx = 70000 WHERE id = 1", {},
         QStringLiteral("备份文件中表 prindx 的第 %1 行（id 为 1）的 djlx 70000 超出范围")
                 .arg(rowOf("prindx", "id = 1"))
             + tail},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString f = file(QString::fromLatin1(c.name) + ".bak");
        ASSERT_TRUE(QFile::copy(good, f));
        {
            auto conn = db::Connection::openSqlite(f);
            // The file's own width checks set aside, as an editor of the file might.
            conn->execute("PRAGMA ignore_check_constraints = ON");
            conn->execute(c.change, c.values);
            conn->scalar("PRAGMA journal_mode=DELETE");
        }
        QString refused;
        try {
            store->restore("ZT01", f);
        } catch (const db::BackupRefusedError &e) {
            EXPECT_EQ(e.reason(), db::BackupCheck::BadValue);
            refused = e.message();
        }
        EXPECT_EQ(refused, c.message);
        auto conn = store->openSet("ZT01");
        EXPECT_EQ(conn->scalar("SELECT count(*) FROM spbm WHERE spbm LIKE 'SP0%'").toInt(), 3);
        EXPECT_EQ(conn->scalar("SELECT spmc FROM spbm WHERE spbm = 'SP02'").toString(),
                  QStringLiteral("商品2"));
        EXPECT_EQ(conn->scalar("SELECT sum(je) FROM prindx").toDouble(), 60.0);
    }
}

// Backups hold password hashes and all business data: only their owner reads them. A
// backup killed halfway leaves its working file behind; the next one clears it away at
// once, however recent, but not the file of a writer still at work.
TEST_F(AccountStoreTest, BackupsArePrivateAndClearWhatAKilledOneLeft)
{
    store->createList();
    createListed("ZT01", "一");
    const QString uuid = "0123456789abcdef0123456789abcdef";
    const QString stale = file("ZT01-2008-3-4.bak." + uuid + ".tmp");
    const QString recent = file("ZT01-2008-3-5.bak." + QString(uuid).replace('0', 'f') + ".tmp");
    const QString foreign = file("notes.tmp");
    for (const QString &f : {stale, stale + "-journal", recent, foreign}) {
        QFile out(f);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write("partial");
        out.flush();
        if (f.startsWith(stale))
            out.setFileTime(QDateTime::currentDateTime().addDays(-1),
                            QFileDevice::FileModificationTime);
    }
    const db::WorkingFile atWork(dir.path(), "ZT01-2008-3-5.bak");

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
    EXPECT_FALSE(QFile::exists(recent));
    EXPECT_TRUE(QFile::exists(atWork.path())) << "a backup at work elsewhere";
    EXPECT_TRUE(QFile::exists(foreign));
    EXPECT_TRUE(db::AccountSetStore::isBackupOf(bak, "ZT01"));
}

// Opening the sets of this computer (as each start does) clears what killed writers left in
// the data folder: working files whose writer is gone, and the folders in which an older
// version of the program restored, once nothing in them changed for half an hour. The file
// of a writer at work and a folder still in use stay.
TEST_F(AccountStoreTest, OpeningTheSetsClearsWhatKilledWritersLeft)
{
    if (testsupport::testBackend() != db::Backend::Sqlite)
        GTEST_SKIP() << "the data folder of this computer";
    const QDir data(file("data"));
    const QString hex = "0123456789abcdef0123456789abcdef";
    const QStringList left{"ZT01.db." + hex + ".tmp", "ZT01.db." + hex + ".tmp-journal",
                           "restore-AbC123/restore.db", "restore-AbC123/restore.db-wal"};
    const QString recent = "restore-XyZ789/restore.db";
    for (const QString &name : left + QStringList{recent}) {
        QDir().mkpath(QFileInfo(data.filePath(name)).absolutePath());
        QFile f(data.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("partial");
        f.flush();
        if (name.startsWith("restore-AbC123"))
            f.setFileTime(QDateTime::currentDateTime().addSecs(-3600),
                          QFileDevice::FileModificationTime);
    }
    const db::WorkingFile atWork(data.path(), "ZT02.db");

    store.reset();
    store = std::make_unique<db::EmbeddedStore>(data.path());
    for (const QString &name : left)
        EXPECT_FALSE(QFileInfo::exists(data.filePath(name))) << name.toStdString();
    EXPECT_FALSE(QFileInfo::exists(data.filePath("restore-AbC123")));
    EXPECT_TRUE(QFileInfo::exists(data.filePath(recent)));
    EXPECT_TRUE(QFileInfo::exists(atWork.path()));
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
