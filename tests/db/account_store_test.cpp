#include "db/account_set_store.h"
#include "db/embedded_store.h"
#include "db/db_error.h"
#include "support/account_fixture.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class EmbeddedStoreTest : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    std::unique_ptr<db::EmbeddedStore> store;

    void SetUp() override
    {
        if (testsupport::testBackend() != db::Backend::Sqlite)
            GTEST_SKIP() << "embedded backend only";
        store = std::make_unique<db::EmbeddedStore>(QDir(dir.path()).filePath("data"));
    }
    QString file(const QString &name) const { return QDir(dir.path()).filePath(name); }

    void createListed(const QString &code, const QString &name)
    {
        store->createDatabase(code);
        store->addToList(code, name);
    }
};

TEST_F(EmbeddedStoreTest, FirstStartCreatesListAndDemoSet)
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

TEST_F(EmbeddedStoreTest, ListOrderIdsAndEdits)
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

TEST_F(EmbeddedStoreTest, BackupChangeRestore)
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

TEST_F(EmbeddedStoreTest, RestoreRefusesForeignOrBrokenFiles)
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

TEST_F(EmbeddedStoreTest, DropRefusesSetInUse)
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
    EXPECT_THROW(store->openSet("ZT01"), db::DbError);
    // A set created again under the same code starts empty.
    createListed("ZT01", "一");
    EXPECT_EQ(store->openSet("ZT01")->scalar("SELECT count(*) FROM ckbm").toInt(), 0);
}

} // namespace
