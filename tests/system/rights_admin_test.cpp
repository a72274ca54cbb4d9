/*
 * Tests the rights tables. zltPromises holds the right items as a tree linked by ParentID.
 * UserPromis holds an Enabled row for each user and item. The fixture's helpers count a user's
 * grant rows and the items, and read one Enabled value. The tests cover adding missing grant rows,
 * building the tree from flat rows, saving grants in one transaction, and the designer functions
 * that add, rename, describe and delete groups and items.
 */
#include "system/rights_admin.h"
#include "db/db_error.h"
#include "support/account_fixture.h"

#include <gtest/gtest.h>

namespace {

class RightsAdminTest : public testsupport::AccountTest
{
protected:
    int grantsOf(int user)
    {
        return conn().scalar("SELECT count(*) FROM UserPromis WHERE UserID = ?", {user}).toInt();
    }
    int items() { return conn().scalar("SELECT count(*) FROM zltPromises").toInt(); }
    // A missing grant row reads as 0, because toInt on an empty result gives 0.
    int enabled(int user, int item)
    {
        return conn()
            .scalar("SELECT Enabled FROM UserPromis WHERE UserID = ? AND PromiseID = ?",
                    {user, item})
            .toInt();
    }
};

TEST_F(RightsAdminTest, MissingGrantsAreAddedNotGranted)
{
    ASSERT_GT(items(), 0);
    // User 7 has no rows yet, so every item gets one, with Enabled 0.
    core::addMissingRights(conn(), 7);
    EXPECT_EQ(grantsOf(7), items());
    EXPECT_EQ(
        conn().scalar("SELECT count(*) FROM UserPromis WHERE UserID = 7 AND Enabled <> 0").toInt(),
        0);
    // The second call finds a row for every item and adds none.
    core::addMissingRights(conn(), 7);
    EXPECT_EQ(grantsOf(7), items()) << "nothing twice";
    const QVector<core::RightsItem> rows = core::operatorRights(conn(), 7);
    EXPECT_EQ(rows.size(), items());
    // operatorRights gives one row per item, with a top-level group (parent 0) first.
    EXPECT_EQ(rows.first().parentId, 0) << "groups first";
}

TEST_F(RightsAdminTest, TreeFromRowsOrderedByParent)
{
    // Parents come before their children. Item 6 hangs under item 5, which hangs under group 2,
    // making three levels.
    const QVector<core::RightsItem> rows{
        {1, 0, "甲组", "", false}, {2, 0, "乙组", "", false}, {3, 1, "甲一", "", true},
        {4, 1, "甲二", "", false}, {5, 2, "乙一", "", true},  {6, 5, "深一层", "", false},
    };
    const QVector<core::RightsNode> tree = core::buildRightsTree(rows);
    ASSERT_EQ(tree.size(), 2);
    EXPECT_EQ(tree[0].item.name, QStringLiteral("甲组"));
    ASSERT_EQ(tree[0].children.size(), 2);
    EXPECT_TRUE(tree[0].children[0].item.enabled);
    ASSERT_EQ(tree[1].children.size(), 1);
    ASSERT_EQ(tree[1].children[0].children.size(), 1) << "any depth is shown";
    // No rows give an empty tree.
    EXPECT_TRUE(core::buildRightsTree({}).isEmpty());
}

TEST_F(RightsAdminTest, SavingRightsIsOneTransaction)
{
    core::addMissingRights(conn(), 5);
    const QVector<core::RightsItem> rows = core::operatorRights(conn(), 5);
    QVector<core::RightsGrant> grants;
    for (const core::RightsItem &r : rows)
        grants << core::RightsGrant{r.id, true};
    // Grants every item; a granted item is stored as -1.
    core::saveOperatorRights(conn(), 5, grants, testsupport::administratorRights());
    EXPECT_EQ(enabled(5, rows.first().id), -1);
    EXPECT_EQ(grantsOf(5), rows.size());

    // The same item twice breaks the key half-way: nothing of the save stays.
    QVector<core::RightsGrant> broken{
        {rows[0].id, false}, {rows[1].id, false}, {rows[1].id, false}};
    // rows[1] appears twice, so the save fails on the key part-way through and throws.
    EXPECT_THROW(core::saveOperatorRights(conn(), 5, broken, testsupport::administratorRights()),
                 db::DbError);
    // The row count and rows[0]'s -1 are as they were before the broken save, so its first change,
    // rows[0] to false, was rolled back.
    EXPECT_EQ(grantsOf(5), rows.size());
    EXPECT_EQ(enabled(5, rows[0].id), -1);
}

TEST_F(RightsAdminTest, DesignerEditsTheTree)
{
    const int before = items();
    // A name with quotes and SQL in it must be stored literally and leave the table intact.
    const QString odd = QStringLiteral("组'); DELETE FROM zltPromises; --");
    const int group = core::addRightsGroup(conn(), odd, testsupport::administratorRights());
    const int item = core::addRightsItem(conn(), group, "项目", testsupport::administratorRights());
    const int other = core::addRightsItem(conn(), group, "另一项", testsupport::administratorRights());
    // One group and two items were added.
    EXPECT_EQ(items(), before + 3);
    EXPECT_EQ(conn().scalar("SELECT PromiseName FROM zltPromises WHERE ID = ?", {group}).toString(),
              odd);
    EXPECT_EQ(conn().scalar("SELECT ParentID FROM zltPromises WHERE ID = ?", {item}).toInt(),
              group);
    core::renameRightsItem(conn(), item, "新名", testsupport::administratorRights());
    core::describeRightsItem(conn(), item, "说明", testsupport::administratorRights());
    EXPECT_EQ(conn().scalar("SELECT PromiseName FROM zltPromises WHERE ID = ?", {item}).toString(),
              QStringLiteral("新名"));
    EXPECT_EQ(conn().scalar("SELECT Description FROM zltPromises WHERE ID = ?", {item}).toString(),
              QStringLiteral("说明"));
    // User 9 gets grant rows for all items, including the three new ones, before any of them is
    // deleted.
    core::addMissingRights(conn(), 9);
    core::deleteRightsItem(conn(), other, testsupport::administratorRights());
    EXPECT_EQ(items(), before + 2);
    // Deleting the group also removes its remaining item.
    core::deleteRightsGroup(conn(), group, testsupport::administratorRights());
    EXPECT_EQ(items(), before) << "a group goes with its items";
    EXPECT_EQ(grantsOf(9), before + 3) << "grants of deleted items stay";
    EXPECT_EQ(core::operatorRights(conn(), 9).size(), before) << "and are no longer joined";
}

} // namespace
