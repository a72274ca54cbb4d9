#include "db/account_set_store.h"
#include "db/account_store_fixture.h"
#include "db/backup_file.h"
#include "db/embedded_store.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <utility>

#include <sys/stat.h>

namespace {

using dbtest::AccountStoreTest;
using dbtest::Restores;

// Both restores, each with a warehouse in set ZT01.
Restores withAWarehouse(Restores both)
{
    for (db::AccountSetStore *s : both.stores) {
        auto conn = s->openSet("ZT01");
        conn->execute("INSERT INTO ckbm (ckbm, ckmc) VALUES ('CK001', '总仓')");
    }
    return both;
}

// Why restoring `file` into set ZT01 of `s` is refused, and in what words; Backup when it
// was restored.
std::pair<db::BackupCheck, QString> refusalOf(db::AccountSetStore &s, const QString &file)
{
    try {
        s.restore("ZT01", file);
    } catch (const db::BackupRefusedError &e) {
        return {e.reason(), e.message()};
    }
    return {db::BackupCheck::Backup, {}};
}

// The warehouses of set ZT01 in `s`, sorted.
QStringList warehouses(db::AccountSetStore &s)
{
    auto conn = s.openSet("ZT01");
    db::Rows q = conn->exec("SELECT ckbm FROM ckbm ORDER BY ckbm");
    QStringList out;
    while (q.next())
        out << q.value(0).toString();
    return out;
}

// What a folder holds, by name.
QStringList namesIn(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden
                                  | QDir::System, QDir::Name);
}

// A backup that is a link to a file whose write-ahead log holds rows is refused by both
// restores, naming the log beside the file the link leads to; nothing is made beside that
// file, and the set keeps its rows. A rollback journal left beside a backup likewise.
TEST_F(AccountStoreTest, BothRestoresRefuseALinkToAFileWithALog)
{
    const Restores both = withAWarehouse(bothRestores());
    const QString elsewhere = file("elsewhere");
    ASSERT_TRUE(QDir().mkpath(elsewhere));
    const QString bak = QDir(elsewhere).filePath("zt01.bak");
    {
        auto conn = store->openSet("ZT01");
        store->backup(*conn, "ZT01", bak);
    }
    const QString logged = QDir(elsewhere).filePath("logged.bak");
    {
        // Rows only in the log, copied with the file while the log was not folded in.
        auto conn = db::Connection::openSqlite(bak);
        conn->scalar("PRAGMA journal_mode=WAL");
        conn->scalar("PRAGMA wal_autocheckpoint=0");
        conn->execute("INSERT INTO ckbm (ckbm, ckmc) VALUES ('CK777', '只在日志里')");
        ASSERT_TRUE(QFile::copy(bak, logged));
        ASSERT_TRUE(QFile::copy(bak + "-wal", logged + "-wal"));
    }
    ASSERT_GT(QFileInfo(logged + "-wal").size(), 0);
    const QString link = file("link.bak");
    ASSERT_TRUE(QFile::link(logged, link));
    const QString journaled = file("journaled.bak");
    ASSERT_TRUE(QFile::copy(logged, journaled));
    {
        // A journal of a write that did not end: its header still there.
        QFile journal(journaled + "-journal");
        ASSERT_TRUE(journal.open(QIODevice::WriteOnly));
        journal.write(QByteArray::fromHex("d9d505f920a163d7") + QByteArray(504, '\x01'));
    }
    const QStringList before = namesIn(elsewhere);
    const struct
    {
        QString file;
        QString log;
    } cases[] = {
        {link, QFileInfo(logged).canonicalFilePath() + "-wal"},
        {journaled, QFileInfo(journaled).absoluteFilePath() + "-journal"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        EXPECT_EQ(db::AccountSetStore::checkBackup(c.file, "ZT01"), db::BackupCheck::LogBeside);
        for (db::AccountSetStore *s : both.stores) {
            SCOPED_TRACE(both.name(s));
            const auto [reason, message] = refusalOf(*s, c.file);
            EXPECT_EQ(reason, db::BackupCheck::LogBeside);
            EXPECT_EQ(message.toStdString(), db::unmergedLogMessage(c.log).toStdString());
            EXPECT_EQ(warehouses(*s), QStringList{"CK001"});
        }
    }
    EXPECT_EQ(namesIn(elsewhere), before);
    // The same file without its log is a backup like any: restored by both, without the rows
    // of the log, and still nothing made beside it.
    QFile::remove(logged + "-wal");
    for (db::AccountSetStore *s : both.stores) {
        SCOPED_TRACE(both.name(s));
        s->openSet("ZT01")->execute("INSERT INTO ckbm (ckbm, ckmc) VALUES ('CK002', '分仓')");
        s->restore("ZT01", link);
        EXPECT_EQ(warehouses(*s), QStringList{"CK001"});
    }
    EXPECT_EQ(namesIn(elsewhere), QStringList({"logged.bak", "zt01.bak"}));
}

// A file that is no backup is refused with what is wrong with it, by both restores: no
// ordinary file (a pipe, a folder), a file whose header SQLite cannot read, a file missing.
TEST_F(AccountStoreTest, BothRestoresSayWhatIsWrongWithAFile)
{
    const Restores both = withAWarehouse(bothRestores());
    const QString good = file("good.bak");
    {
        auto conn = store->openSet("ZT01");
        store->backup(*conn, "ZT01", good);
    }
    const QString pipe = file("pipe.bak");
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const QString folder = file("folder.bak");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString lying = file("lying.bak");
    {
        ASSERT_TRUE(QFile::copy(good, lying));
        QFile f(lying);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        // A page size that is no power of two.
        ASSERT_TRUE(f.seek(16));
        f.write(QByteArray::fromHex("0300"));
    }
    const QString notAFile = "所选的不是普通文件：“%1”是%2，不能用作备份文件。帐套没有改变。";
    const struct
    {
        QString file;
        db::BackupCheck reason;
        QString refusal;  // empty: a damaged file's, with what SQLite found
    } cases[] = {
        {pipe, db::BackupCheck::NotAFile, notAFile.arg(pipe, "管道")},
        {folder, db::BackupCheck::NotAFile, notAFile.arg(folder, "文件夹")},
        {lying, db::BackupCheck::Damaged, {}},
        {file("missing.bak"), db::BackupCheck::Unreadable,
         QStringLiteral("备份文件“%1”不能读取：No such file or directory").arg(file("missing.bak"))},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        EXPECT_EQ(db::AccountSetStore::checkBackup(c.file, "ZT01"), c.reason);
        for (db::AccountSetStore *s : both.stores) {
            SCOPED_TRACE(both.name(s));
            const auto [reason, message] = refusalOf(*s, c.file);
            EXPECT_EQ(reason, c.reason);
            if (c.refusal.isEmpty()) {
                // SQLite's own words on the line below.
                EXPECT_TRUE(message.startsWith("备份文件的格式已损坏，不能恢复。帐套没有改变。\n"))
                    << message.toStdString();
                EXPECT_GT(message.section('\n', 1).size(), 0) << message.toStdString();
            } else {
                EXPECT_EQ(message.toStdString(), c.refusal.toStdString());
            }
            EXPECT_EQ(warehouses(*s), QStringList{"CK001"});
        }
    }
}

// The file checked is the file restored: a backup put in its place under its name while the
// restore checks it (another backup of the same set) is not read; the restore reads the file
// it opened.
TEST_F(AccountStoreTest, TheFileCheckedIsTheFileRestored)
{
    const Restores both = withAWarehouse(bothRestores());
    const QString bak = file("zt01.bak");
    const QString later = file("later.bak");
    {
        auto conn = store->openSet("ZT01");
        store->backup(*conn, "ZT01", bak);
        conn->execute("INSERT INTO ckbm (ckbm, ckmc) VALUES ('CK999', '后来的')");
        store->backup(*conn, "ZT01", later);
    }
    for (db::AccountSetStore *s : both.stores) {
        SCOPED_TRACE(both.name(s));
        const QString offered = file("offered.bak");
        const QString swapIn = file("swap.bak");
        QFile::remove(offered);
        ASSERT_TRUE(QFile::copy(bak, offered));
        ASSERT_TRUE(QFile::copy(later, swapIn));
        bool swapped = false;
        s->restore("ZT01", offered, [&](const db::CopyProgress &p) {
            if (p.step == db::CopyProgress::Step::Check && !swapped) {
                ASSERT_EQ(::rename(QFile::encodeName(swapIn).constData(),
                                   QFile::encodeName(offered).constData()),
                          0);
                swapped = true;
            }
        });
        EXPECT_TRUE(swapped);
        EXPECT_EQ(warehouses(*s), QStringList{"CK001"});
    }
}

} // namespace
