#include "db/account_set_store.h"
#include "db/account_store_fixture.h"
#include "db/embedded_store.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using dbtest::AccountStoreTest;

// The device and inode of `path`, through links.
std::pair<dev_t, ino_t> identity(const QString &path)
{
    struct stat st{};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return {0, 0};
    return {st.st_dev, st.st_ino};
}

// `from` bound on `to` (a second name of the same folder or file, as a share mounted twice);
// the reason when this system does not let the test make one.
QString bind(const QString &from, const QString &to)
{
    if (::mount(QFile::encodeName(from).constData(), QFile::encodeName(to).constData(), nullptr,
                MS_BIND, nullptr)
        != 0)
        return QStringLiteral("no bind mount can be made here (%1): %2")
            .arg(QString::fromLocal8Bit(std::strerror(errno)),
                 QStringLiteral("mount(2) needs CAP_SYS_ADMIN"));
    return {};
}

void unbind(const QString &at)
{
    ::umount2(QFile::encodeName(at).constData(), MNT_DETACH);
}

// Sets ZT01 and ZT02 in `local`.
void twoSets(db::EmbeddedStore &local)
{
    local.createList();
    local.createDatabase("ZT01");
    local.createDatabase("ZT02");
}

// The sets' folder reached under a second name (a link to the program's folder, a second
// mount of it as a share mounted twice): a backup aimed at a set's file there, at its logs
// and lock, or at a new file there is refused, and the set keeps its file and its rows while
// it is open; a restore from that name is refused as well. So is a set's file bound elsewhere
// on its own, where no folder of the sets shows in its name at all. The mounts are skipped,
// with the reason, where the test may not make them.
TEST_F(AccountStoreTest, ASecondNameOfTheSetsFolderLeadsToTheSetsAllTheSame)
{
    if (testsupport::testBackend() != db::Backend::Sqlite)
        GTEST_SKIP() << "files of the embedded database";
    const QString app = file("app");
    const QString data = QDir(app).filePath("data");
    db::EmbeddedStore local(data);
    twoSets(local);
    auto zt01 = local.openSet("ZT01");
    zt01->execute("INSERT INTO ckbm (ckbm, ckmc) VALUES ('CK001', '总仓')");
    const auto zt01File = identity(QDir(data).filePath("ZT01.db"));
    auto zt02 = local.openSet("ZT02");
    const QString zt02Backup = file("zt02.bak");
    local.backup(*zt02, "ZT02", zt02Backup);

    // Through a link to the program's folder, and through a link to a name not made yet in
    // the sets' folder.
    const QString linked = file("linked");
    ASSERT_TRUE(QFile::link(app, linked));
    const QString dangling = file("dangling.bak");
    ASSERT_TRUE(QFile::link(QDir(linked).filePath("data/later.db"), dangling));
    for (const QString &target :
         {QDir(linked).filePath("data/ZT01.db"), QDir(linked).filePath("data/new.bak"),
          QDir(linked).filePath("data/ZT01.lock"), dangling}) {
        SCOPED_TRACE(target.toStdString());
        EXPECT_TRUE(db::EmbeddedStore::isDataFile(data, target));
        EXPECT_THROW(local.backup(*zt02, "ZT02", target), db::BackupTargetError);
    }
    EXPECT_FALSE(QFileInfo::exists(QDir(data).filePath("later.db")));
    EXPECT_FALSE(QFileInfo::exists(QDir(data).filePath("new.bak")));

    // Through a second mount of the program's folder.
    const QString second = file("second");
    ASSERT_TRUE(QDir().mkpath(second));
    if (const QString why = bind(app, second); !why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    const auto unbound = qScopeGuard([&] { unbind(second); });
    const QDir there(QDir(second).filePath("data"));
    ASSERT_EQ(identity(there.path()), identity(data));
    QDir().mkpath(QDir(data).filePath("restore-Ab12Cd"));
    // The set's own file, its log and shared memory (there while it is open), its lock and
    // upgrade lock, another set's file, a new file, a working folder's file, the folder.
    for (const QString &target :
         {there.filePath("ZT01.db"), there.filePath("ZT01.db-wal"), there.filePath("ZT01.db-shm"),
          there.filePath("ZT01.lock"), there.filePath("ZT01.db-upgrade"),
          there.filePath("ZT02.db"), there.filePath("new.bak"), there.filePath("master.db"),
          there.filePath("restore-Ab12Cd/restore.db"), there.path(),
          QDir(second).filePath("data/../data/ZT01.db")}) {
        SCOPED_TRACE(target.toStdString());
        EXPECT_TRUE(db::EmbeddedStore::isDataFile(data, target));
        try {
            local.backup(*zt02, "ZT02", target);
            ADD_FAILURE() << "written";
        } catch (const db::BackupTargetError &e) {
            EXPECT_EQ(e.message(), db::EmbeddedStore::DataFileMessage);
        }
        try {
            local.restore("ZT02", target);
            ADD_FAILURE() << "restored";
        } catch (const db::BackupRefusedError &e) {
            EXPECT_EQ(e.reason(), db::BackupCheck::DataFile);
            EXPECT_EQ(e.message(), db::EmbeddedStore::DataFileMessage);
        }
    }
    EXPECT_FALSE(QFileInfo::exists(QDir(data).filePath("new.bak")));
    // ZT01 keeps its file, and what it saves later goes into it.
    EXPECT_EQ(identity(QDir(data).filePath("ZT01.db")), zt01File);
    zt01->execute("INSERT INTO ckbm (ckbm, ckmc) VALUES ('CK002', '分仓')");
    zt01.reset();
    EXPECT_EQ(local.openSet("ZT01")->scalar("SELECT count(*) FROM ckbm").toInt(), 2);

    // A set's file bound on a name of its own elsewhere: the same file.
    const QString single = file("single.bak");
    {
        QFile made(single);
        ASSERT_TRUE(made.open(QIODevice::WriteOnly));
    }
    ASSERT_EQ(bind(QDir(data).filePath("ZT01.db"), single), QString());
    const auto singleUnbound = qScopeGuard([&] { unbind(single); });
    EXPECT_TRUE(db::EmbeddedStore::isDataFile(data, single));
    EXPECT_THROW(local.backup(*zt02, "ZT02", single), db::BackupTargetError);
    try {
        local.restore("ZT01", single);
        ADD_FAILURE() << "restored";
    } catch (const db::BackupRefusedError &e) {
        EXPECT_EQ(e.reason(), db::BackupCheck::DataFile);
    }
    EXPECT_EQ(local.openSet("ZT01")->scalar("SELECT count(*) FROM ckbm").toInt(), 2);

    // Beside the folder, under either name of the program's folder, a backup goes.
    const QString beside = QDir(second).filePath("zt02.bak");
    EXPECT_FALSE(db::EmbeddedStore::isDataFile(data, beside));
    local.backup(*zt02, "ZT02", beside);
    EXPECT_TRUE(QFileInfo::exists(QDir(app).filePath("zt02.bak")));
    zt02.reset();
    local.restore("ZT02", beside);
}

} // namespace
