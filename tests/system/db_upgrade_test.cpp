/*
 * Tests the upgrade that brings an older account set up to date by adding the CuXiaoFeiYong table
 * and the 报表中心 rights item, and the helper that creates missing bill-of-materials tables. The
 * fixture runs the upgrade and collects its log lines. It also counts report-centre items by name
 * under parent 119, and makeOld strips a current set back to the older shape. The tests check that
 * a current set is left alone and that an old set is upgraded once, with a second run idle. They
 * also check that the right is added by name whatever id it gets, and that a failure in the rights
 * step takes back the table created before it.
 */
#include "admin_fixture.h"

#include "system/db_upgrade.h"
#include "db/db_error.h"

#include <gtest/gtest.h>

namespace {

class DbUpgrade : public testsupport::AdminTest
{
protected:
    // The log lines come back in the order the upgrade reported them.
    QStringList upgrade()
    {
        QStringList log;
        core::runDatabaseUpgrade(conn(), [&log](const QString &line) { log << line; });
        return log;
    }

    // Counted by name and parent rather than by id, since id 179 can belong to another item.
    int reportCentreItems()
    {
        return conn()
            .scalar(QStringLiteral("SELECT count(*) FROM zltPromises WHERE PromiseName = ? "
                                   "AND ParentID = 119"),
                    {QStringLiteral("报表中心")})
            .toInt();
    }

    // A set made with an older template: no CuXiaoFeiYong and no report-centre right.
    void makeOld()
    {
        conn().execute(QStringLiteral("DROP TABLE CuXiaoFeiYong"));
        // The holders of item 179 go before the item itself.
        conn().execute(QStringLiteral("DELETE FROM UserPromis WHERE PromiseID = 179"));
        conn().execute(QStringLiteral("DELETE FROM zltPromises WHERE ID = 179"));
    }

    // The log of a run that finds nothing to do: only its start and end lines.
    static QStringList idleLog() { return {"开始升级>>>", "<<<升级完成."}; }
};

TEST_F(DbUpgrade, CurrentSetNeedsNothing)
{
    const auto before = snapshot();
    EXPECT_EQ(upgrade(), idleLog());
    EXPECT_EQ(snapshot(), before);
}

TEST_F(DbUpgrade, OldSetIsUpgradedOnceAndTheSecondRunChangesNothing)
{
    makeOld();
    // The table step runs first, then the rights step, each announcing itself.
    EXPECT_EQ(upgrade(), (QStringList{"开始升级>>>", "升级CuXiaoFeiYong", "CuXiaoFeiYong项目完成！",
                                      "升级权限项目", "<<<升级完成."}));
    ASSERT_TRUE(conn().tableExists(QStringLiteral("CuXiaoFeiYong")));
    EXPECT_EQ(reportCentreItems(), 1);
    // The table is the schema's: its five columns, usable at once.
    conn().execute(QStringLiteral("INSERT INTO CuXiaoFeiYong (CustID, TransDate, Amount, Type, "
                                  "Notes) VALUES (?, ?, ?, ?, ?)"),
                   {QStringLiteral("CT1"), QDateTime(QDate(2024, 3, 5), QTime(9, 7)), 12.5,
                    QStringLiteral("礼品"), QStringLiteral("春节")});

    // Whatever the first run wrote must survive the second unchanged.
    const auto afterFirst = snapshot();
    EXPECT_EQ(upgrade(), idleLog());
    EXPECT_EQ(snapshot(), afterFirst);
}

TEST_F(DbUpgrade, ReportCentreRightIsAddedOnceWhateverIdItGets)
{
    // Id 179 belongs to another item here, and the identity hands out some other id.
    conn().execute(QStringLiteral("UPDATE zltPromises SET PromiseName = ? WHERE ID = 179"),
                   {QStringLiteral("其它报表")});
    // Nothing named 报表中心 sits under parent 119, so the upgrade has to add it.
    ASSERT_EQ(reportCentreItems(), 0);

    upgrade();
    EXPECT_EQ(reportCentreItems(), 1);
    EXPECT_NE(conn().scalar(QStringLiteral("SELECT ID FROM zltPromises WHERE PromiseName = ?"),
                            {QStringLiteral("报表中心")})
                  .toInt(),
              179);
    upgrade();
    EXPECT_EQ(reportCentreItems(), 1);
}

TEST_F(DbUpgrade, AFailureMidwayTakesBackTheCreatedTable)
{
    makeOld();
    // The table step succeeds and the rights step's insert then fails, so the failure comes after
    // the table exists.
    failOn(QStringLiteral("zltPromises"), QStringLiteral("INSERT"));
    QStringList log;
    EXPECT_THROW(core::runDatabaseUpgrade(conn(), [&log](const QString &l) { log << l; }),
                 db::DbError);
    // The transaction is closed and the table created inside it is gone again.
    EXPECT_FALSE(conn().inTransaction());
    EXPECT_FALSE(conn().tableExists(QStringLiteral("CuXiaoFeiYong")));
    EXPECT_EQ(reportCentreItems(), 0);
    // The log shows how far it got.
    EXPECT_EQ(log.last(), QStringLiteral("升级权限项目"));
}

TEST_F(DbUpgrade, BomTablesAreCreatedWhereMissing)
{
    // Returns how many tables it created; a fresh set already has both.
    EXPECT_EQ(core::createBomTables(conn()), 0);

    conn().execute(QStringLiteral("DROP TABLE bomdetail"));
    conn().execute(QStringLiteral("DROP TABLE bomindex"));
    // The lines go before the header; both come back, and a second call finds nothing to do.
    EXPECT_EQ(core::createBomTables(conn()), 2);
    EXPECT_EQ(core::createBomTables(conn()), 0);
    // As the schema defines them: bomdetail.sl defaults to 1.
    conn().execute(QStringLiteral("INSERT INTO bomindex (id, name) VALUES (1, '礼盒')"));
    conn().execute(QStringLiteral("INSERT INTO bomdetail (id, hh, spbm, rkbz) "
                                  "VALUES (1, 1, 'SP001', '入库')"));
    // sl was left out of the insert, so 1 comes from the column default.
    EXPECT_DOUBLE_EQ(number("SELECT sl FROM bomdetail"), 1);

    // A set that lost only the lines gets them back.
    conn().execute(QStringLiteral("DROP TABLE bomdetail"));
    // Only the missing table is made; the header's row stays.
    EXPECT_EQ(core::createBomTables(conn()), 1);
    EXPECT_TRUE(conn().tableExists(QStringLiteral("bomdetail")));
    EXPECT_EQ(count(QStringLiteral("bomindex")), 1);
}

} // namespace
