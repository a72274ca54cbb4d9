#include "admin_fixture.h"

#include "system/data_cleanup.h"
#include "db/account_set_store.h"
#include "db/db_error.h"
#include "db/schema.h"
#include "db/account_template.h"
#include "db/schema_upgrade.h"

#include <gtest/gtest.h>

namespace {

using core::CleanupMode;

class DataCleanup : public testsupport::AdminTest
{
protected:
    void SetUp() override
    {
        AdminTest::SetUp();
        if (IsSkipped())
            return;
        seedBusiness();
    }

    // Row counts of every table.
    QMap<QString, int> counts()
    {
        QMap<QString, int> all;
        for (const QString &t : tableNames())
            all.insert(t.toLower(), count(t));
        return all;
    }

    // Every table is either emptied or left with exactly the rows it had.
    void expectKeptExactly(const QMap<QString, int> &before, const QStringList &kept)
    {
        const QMap<QString, int> after = counts();
        for (auto it = before.cbegin(); it != before.cend(); ++it) {
            const bool keep = kept.contains(it.key(), Qt::CaseInsensitive);
            EXPECT_EQ(after.value(it.key()), keep ? it.value() : 0) << it.key().toStdString();
        }
    }
};

TEST_F(DataCleanup, BusinessDataKeepsSystemAndMasterTables)
{
    const auto before = counts();
    core::cleanupData(conn(), CleanupMode::BusinessData, testsupport::administratorRights());

    expectKeptExactly(before, core::cleanupSystemTables() + core::cleanupMasterTables());
    EXPECT_EQ(count(QStringLiteral("ztxx")), 1);
    EXPECT_EQ(count(QStringLiteral("fybm")), 1);
    EXPECT_EQ(count(QStringLiteral("sybm")), 0);
    EXPECT_EQ(count(QStringLiteral("jbdwbm")), 0);
    EXPECT_EQ(count(QStringLiteral("sptz")), 0);
    EXPECT_EQ(count(QStringLiteral("fxqj")), 0);
    EXPECT_EQ(count(QStringLiteral("bomdetail")), 0);
    EXPECT_EQ(count(QStringLiteral("CuXiaoFeiYong")), 0);
    EXPECT_GT(count(QStringLiteral("zltPromises")), 0);
    EXPECT_GT(count(QStringLiteral("lpz")), 0);
}

// Ids start again in the emptied tables: both cleanups give the set a new identity, so that
// the sets it sends documents to never take its new documents for those it sent before.
TEST_F(DataCleanup, EitherCleanupGivesTheSetANewIdentity)
{
    for (const CleanupMode mode : {CleanupMode::BusinessData, CleanupMode::AllData}) {
        const QString before = db::accountSetIdentity(conn());
        core::cleanupData(conn(), mode, testsupport::administratorRights());
        const QString after = db::accountSetIdentity(conn());
        // The set is still of this program's version: it opens again afterwards.
        EXPECT_EQ(db::storedSchemaVersion(conn()), db::AccountSchemaVersion);
        EXPECT_EQ(after.size(), 32);
        EXPECT_NE(after, before);
        EXPECT_EQ(count(QStringLiteral("ztxx")), 1);
    }
}

TEST_F(DataCleanup, BusinessDataBringsTheKeptMastersInLineWithTheEmptiedLedgers)
{
    core::cleanupData(conn(), CleanupMode::BusinessData, testsupport::administratorRights());

    // The per-warehouse stock with its opening is gone, and with it the goods' stock.
    for (const char *column : {"qckcsl", "qckcje", "qccbjj", "kcsl", "kcje", "cbjj", "gzbz"}) {
        SCOPED_TRACE(column);
        EXPECT_EQ(number(QStringLiteral("SELECT count(*) FROM spbm WHERE %1 <> 0")
                             .arg(QLatin1String(column))),
                  0);
    }
    EXPECT_DOUBLE_EQ(number("SELECT ysj1 FROM spbm WHERE spbm='SP001'"), 9);
    // No document is left to have moved partner or cash balances.
    EXPECT_DOUBLE_EQ(number("SELECT qmys FROM wldwbm"), 100);
    EXPECT_DOUBLE_EQ(number("SELECT qmyf FROM wldwbm"), 20);
    EXPECT_DOUBLE_EQ(number("SELECT qmye FROM xjyhbm"), 500);
}

TEST_F(DataCleanup, AllDataKeepsOnlyTheSystemTables)
{
    // Goods, partners, warehouses, regions and categories are named by ledger and document
    // rows: the masters can only go after those rows.
    const auto before = counts();
    const QStringList emptied =
        *core::cleanupData(conn(), CleanupMode::AllData, testsupport::administratorRights());

    expectKeptExactly(before, core::cleanupSystemTables());
    EXPECT_EQ(count(QStringLiteral("ztxx")), 1);
    EXPECT_EQ(count(QStringLiteral("spbm")), 0);
    EXPECT_EQ(count(QStringLiteral("hyk")), 0);
    ASSERT_GE(emptied.size(), 3);
    EXPECT_EQ(emptied.mid(0, 3).join(',').toLower(), QStringLiteral("prindx,prindxcg,prindxdd"));
    EXPECT_FALSE(emptied.contains(QStringLiteral("ztxx"), Qt::CaseInsensitive));
}

TEST_F(DataCleanup, OrderPutsHeadersFirstAndEveryMasterAfterItsUsers)
{
    // As the server lists them: its own order, names in its own case.
    QStringList listed = tableNames();
    for (QString &name : listed)
        name = name.toLower();

    for (CleanupMode mode : {CleanupMode::BusinessData, CleanupMode::AllData}) {
        const QStringList order = core::cleanupOrder(listed, mode);
        EXPECT_EQ(order.mid(0, 3), (QStringList{"prindx", "prindxcg", "prindxdd"}));
        for (const QString &kept : core::cleanupSystemTables())
            EXPECT_FALSE(order.contains(kept, Qt::CaseInsensitive)) << kept.toStdString();
        for (const db::UseGuard &guard : db::useGuards()) {
            const int master = order.indexOf(guard.table.toLower());
            if (master < 0)
                continue;
            for (const db::UseGuard::User &user : guard.users) {
                const int u = order.indexOf(user.table.toLower());
                EXPECT_LT(u, master) << user.table.toStdString() << " before "
                                     << guard.table.toStdString();
            }
        }
        // Every listed table is either kept or emptied once.
        QStringList kept = core::cleanupSystemTables();
        if (mode == CleanupMode::BusinessData)
            kept += core::cleanupMasterTables();
        EXPECT_EQ(order.size() + kept.size(), listed.size());
    }
}

TEST_F(DataCleanup, AFailureMidwayLeavesTheSetUntouched)
{
    // wtdxtz is emptied late in both modes, after the headers, lines and other ledgers.
    failOn(QStringLiteral("wtdxtz"), QStringLiteral("DELETE"));
    const auto before = snapshot();

    for (CleanupMode mode : {CleanupMode::BusinessData, CleanupMode::AllData}) {
        EXPECT_THROW(core::cleanupData(conn(), mode, testsupport::administratorRights()),
                     db::DbError);
        EXPECT_FALSE(conn().inTransaction());
        EXPECT_EQ(snapshot(), before);
    }
}

} // namespace
