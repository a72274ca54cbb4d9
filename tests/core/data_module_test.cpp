/*
 * Tests DataModule, which works on the fixture's account connection. GetNextCode derives the next
 * code for a prefix from the highest existing one. Other tests cover the lowest-code warehouse and
 * cash-account lookups, parameter-bound ExecSQL and OpenQuery, and operator rights read from
 * UserPromis and zltPromises and checked with CheckRight. ScriptedPrompts captures the refusal
 * prompts CheckRight may show. The module is built after the base SetUp and destroyed before the
 * base TearDown; the free helpers AllRowsBlank and GetExeDir are checked at the end.
 */
#include "core/data_module.h"

#include "db/db_error.h"
#include "support/account_fixture.h"
#include "support/scripted_prompts.h"
#include "table_model.h"

#include <QCoreApplication>

using testsupport::AccountTest;

namespace {

class DataModuleTest : public AccountTest
{
protected:
    // When the base SetUp skipped the test, the module is not built and conn() is not touched.
    void SetUp() override
    {
        AccountTest::SetUp();
        if (IsSkipped())
            return;
        m_dm = std::make_unique<core::DataModule>(&conn());
    }
    // The module holds a pointer to conn(), so it is dropped before the base fixture tears down.
    void TearDown() override
    {
        m_dm.reset();
        AccountTest::TearDown();
    }
    core::DataModule &dm() { return *m_dm; }

    void addPartners(const QStringList &codes)
    {
        for (const QString &c : codes)
            conn().execute("INSERT INTO wldwbm (dwbm, dwmc) VALUES (?, ?)", {c, "单位" + c});
    }
    void addGoods(const QStringList &codes)
    {
        for (const QString &c : codes)
            conn().execute("INSERT INTO spbm (spbm, spmc) VALUES (?, ?)", {c, "商品" + c});
    }

private:
    std::unique_ptr<core::DataModule> m_dm;
};

TEST_F(DataModuleTest, NextCodeFollowsTheHighestNumberOfThePrefix)
{
    struct Case
    {
        QStringList existing;
        QString prefix;
        int width;
        QString expected;
    };
    // Traced: with CT00001 and CT00009 the result is 9+1 padded to five digits, CT00010. CT007
    // gives CT008, three digits. A lower-case ct00012 counts, giving CT00013. CK and XCT codes do
    // not start with the prefix. Width 1 on an empty table gives CT1.
    const Case cases[] = {
        {{}, "CT", 5, "CT00001"},
        {{"CT00001", "CT00009"}, "CT", 5, "CT00010"},
        // The digits of the highest code decide the padding, not the width.
        {{"CT007"}, "CT", 5, "CT008"},
        {{"CT00003", "ct00012"}, "CT", 5, "CT00013"},
        // Codes of another prefix do not count.
        {{"CT00004", "CK00099", "XCT00090"}, "CT", 5, "CT00005"},
        {{}, "CT", 1, "CT1"},
    };
    for (const Case &c : cases) {
        // The table is cleared for each case, so each case sees only its own codes.
        conn().execute("DELETE FROM wldwbm");
        addPartners(c.existing);
        EXPECT_EQ(dm().GetNextCode("wldwbm", "dwbm", c.prefix, c.width), c.expected)
            << c.existing.join(',').toStdString();
    }
}

// Taken as text, SP99999 sorts above SP100000, which would be offered again and again.
TEST_F(DataModuleTest, NextCodeGrowsPastItsDigitsAndKeepsCounting)
{
    // The number is compared and incremented as a number: 99999 + 1 grows to six digits, SP100000,
    // and counting goes on from there. A run of nines beyond 64 bits still rolls over to 1
    // followed by zeros.
    addGoods({"SP00001", "SP99998", "SP99999"});
    EXPECT_EQ(dm().GetNextCode("spbm", "spbm", "SP", 5), "SP100000");
    addGoods({"SP100000"});
    EXPECT_EQ(dm().GetNextCode("spbm", "spbm", "SP", 5), "SP100001");
    addGoods({"SP100001"});
    EXPECT_EQ(dm().GetNextCode("spbm", "spbm", "SP", 5), "SP100002");

    // Numbers beyond 64 bits still count up.
    addGoods({"SP99999999999999999999999"});
    EXPECT_EQ(dm().GetNextCode("spbm", "spbm", "SP", 5), "SP100000000000000000000000");
}

TEST_F(DataModuleTest, NextCodeRefusesAHighestCodeWithoutNumber)
{
    // CTABC, whose tail after the prefix is not a number, makes the call throw.
    addPartners({"CT00009", "CTABC"});
    EXPECT_THROW(dm().GetNextCode("wldwbm", "dwbm", "CT", 5), db::DbError);
}

// The prefix is matched as text: '_' and '%' in it are no wildcards.
TEST_F(DataModuleTest, NextCodePrefixIsLiteral)
{
    // With only CK007 stored, "C_" and "%" match no code and start at 001, while "CK" continues to
    // CK008. Table or column names carrying SQL text throw, and the table still holds its one row.
    conn().execute("INSERT INTO ckbm (ckbm, ckmc) VALUES ('CK007', '总仓')");
    EXPECT_EQ(dm().GetNextCode("ckbm", "ckbm", "C_", 3), "C_001");
    EXPECT_EQ(dm().GetNextCode("ckbm", "ckbm", "%", 3), "%001");
    EXPECT_EQ(dm().GetNextCode("ckbm", "ckbm", "CK", 3), "CK008");
    EXPECT_EQ(dm().GetNextCode("CuXiaoFeiYong", "Type", "gg", 5), "gg00001");
    EXPECT_THROW(dm().GetNextCode("ckbm; DELETE FROM ckbm", "ckbm", "CK", 3), db::DbError);
    EXPECT_THROW(dm().GetNextCode("ckbm", "ckbm--", "CK", 3), db::DbError);
    EXPECT_EQ(conn().scalar("SELECT count(*) FROM ckbm").toInt(), 1);
}

TEST_F(DataModuleTest, FirstWarehouseAndCashAccountAreTheLowestCodes)
{
    // On empty tables both lookups return false and leave the out-parameters as they were.
    QString code = "keep";
    QString name = "keep";
    EXPECT_FALSE(dm().GetFirstWarehouse(code, name));
    EXPECT_FALSE(dm().GetFirstCashAccount(code, name));
    EXPECT_EQ(code, "keep");
    EXPECT_EQ(name, "keep");

    // The rows are inserted in descending code order, so the lowest code wins and not the first
    // inserted.
    conn().execute("INSERT INTO ckbm (ckbm, ckmc) VALUES ('CK002', '门店')");
    conn().execute("INSERT INTO ckbm (ckbm, ckmc) VALUES ('CK001', '总仓')");
    conn().execute("INSERT INTO xjyhbm (bm, mc) VALUES ('YH002', '工行')");
    conn().execute("INSERT INTO xjyhbm (bm, mc) VALUES ('YH001', '现金')");
    ASSERT_TRUE(dm().GetFirstWarehouse(code, name));
    EXPECT_EQ(code, "CK001");
    EXPECT_EQ(name, "总仓");
    ASSERT_TRUE(dm().GetFirstCashAccount(code, name));
    EXPECT_EQ(code, "YH001");
    EXPECT_EQ(name, "现金");
}

TEST_F(DataModuleTest, ScratchQueryAndCommandBindTheirValues)
{
    // The hostile text is stored verbatim through a bound value and read back unchanged. The
    // lookup by "ck001" finds the row stored as "CK001".
    const QString hostile = "x'); DELETE FROM ckbm; --";
    EXPECT_EQ(dm().ExecSQL("INSERT INTO ckbm (ckbm, ckmc) VALUES (?, ?)", {"CK001", hostile}), 1);
    db::Rows q = dm().OpenQuery("SELECT ckmc FROM ckbm WHERE ckbm = ?", {"ck001"});
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), hostile);

    // A default-built module has no connection, and querying it throws.
    core::DataModule closed;
    EXPECT_FALSE(closed.hasConnection());
    EXPECT_THROW(closed.OpenQuery("SELECT 1"), db::DbError);
}

class RightsTest : public DataModuleTest
{
protected:
    // Looks up the right's id by name, stops the test if it is missing, and adds the operator's
    // grant row. In these tests Enabled -1 and 1 grant the right and 0 refuses it.
    void grant(int op, const QString &right, int enabled)
    {
        const QVariant id =
            conn().scalar("SELECT ID FROM zltPromises WHERE PromiseName = ?", {right});
        ASSERT_FALSE(id.isNull()) << right.toStdString();
        conn().execute("INSERT INTO UserPromis (UserID, PromiseID, Enabled) VALUES (?, ?, ?)",
                       {op, id, enabled});
    }
    void SetUp() override
    {
        DataModuleTest::SetUp();
        if (IsSkipped())
            return;
        // Earlier grant rows are removed so only the grants made here count.
        conn().execute("DELETE FROM UserPromis");
        grant(2, "销售单", -1);
        grant(2, "POS销售", 1);
        grant(2, "采购订单查询", 0);
        grant(3, "采购订单查询", -1);
    }
};

TEST_F(RightsTest, OperatorsPassOnlyTheirGrantsWithoutRegardToCase)
{
    testsupport::ScriptedPrompts prompts;
    dm().LoadUserRights(2);
    EXPECT_TRUE(dm().CheckRight("销售单"));
    EXPECT_TRUE(dm().CheckRight("POS销售"));
    EXPECT_TRUE(dm().CheckRight("pos销售"));
    EXPECT_FALSE(dm().CheckRight("采购订单查询"));
    EXPECT_FALSE(dm().CheckRight("没有这个权限"));
    EXPECT_TRUE(prompts.entries().isEmpty());

    // The next login replaces the grants.
    dm().LoadUserRights(3);
    EXPECT_TRUE(dm().CheckRight("采购订单查询"));
    EXPECT_FALSE(dm().CheckRight("销售单"));

    // An operator without grant rows has no right at all.
    dm().LoadUserRights(4);
    EXPECT_FALSE(dm().CheckRight("销售单"));
}

TEST_F(RightsTest, AdministratorPassesEveryTest)
{
    // Operator 1 passes every check, even for an unknown right and with the prompt flag set. A
    // fresh module that has loaded no operator passes none.
    dm().LoadUserRights(1);
    EXPECT_TRUE(dm().CheckRight("销售单"));
    EXPECT_TRUE(dm().CheckRight("没有这个权限", true));
    // Before any login nobody passes.
    core::DataModule fresh(&conn());
    EXPECT_FALSE(fresh.CheckRight("销售单"));
}

TEST_F(RightsTest, RefusalIsShownOnlyWhenAsked)
{
    // A refusal shows a prompt only when the second argument is true. A passing check with true
    // adds no prompt.
    testsupport::ScriptedPrompts prompts;
    dm().LoadUserRights(2);
    EXPECT_FALSE(dm().CheckRight("采购订单查询", false));
    EXPECT_TRUE(prompts.entries().isEmpty());
    EXPECT_FALSE(dm().CheckRight("采购订单查询", true));
    ASSERT_EQ(prompts.entries().size(), 1);
    EXPECT_EQ(prompts.entries().at(0).caption, "权限检查");
    EXPECT_EQ(prompts.entries().at(0).text, "您没有权限执行 \"采购订单查询\" 功能!");
    EXPECT_FALSE(prompts.entries().at(0).question);
    EXPECT_TRUE(dm().CheckRight("销售单", true));
    EXPECT_EQ(prompts.entries().size(), 1);
}

// Two items that differ only in letter case are one right: a refusal on either stands.
TEST_F(RightsTest, SameNameTwiceIsGrantedOnlyWhenBothAre)
{
    // Operator 5 has 901 granted but 902 refused, so "export" is refused. Operator 6 has both
    // granted and passes.
    const QString item = "INSERT INTO zltPromises (ID, ParentID, PromiseName) VALUES (?, ?, ?)";
    conn().execute(item, {901, 109, "Export"});
    conn().execute(item, {902, 110, "EXPORT"});
    conn().execute("INSERT INTO UserPromis (UserID, PromiseID, Enabled) VALUES (5, 901, -1)");
    conn().execute("INSERT INTO UserPromis (UserID, PromiseID, Enabled) VALUES (5, 902, 0)");
    conn().execute("INSERT INTO UserPromis (UserID, PromiseID, Enabled) VALUES (6, 901, -1)");
    conn().execute("INSERT INTO UserPromis (UserID, PromiseID, Enabled) VALUES (6, 902, -1)");
    dm().LoadUserRights(5);
    EXPECT_FALSE(dm().CheckRight("export"));
    dm().LoadUserRights(6);
    EXPECT_TRUE(dm().CheckRight("export"));
}

TEST(AllRowsBlankTest, OnlyBlankTextCountsAsNoLine)
{
    using testsupport::TableModel;
    // In column 0, empty, whitespace-only and null values count as blank, and so does a model
    // without rows. " SP00001 " is not blank.
    EXPECT_TRUE(core::AllRowsBlank(TableModel({"spbm", "sl"}, {}), 0));
    EXPECT_TRUE(core::AllRowsBlank(
        TableModel({"spbm", "sl"}, {{"", 1}, {"   ", 2}, {QVariant(), 3}}), 0));
    EXPECT_FALSE(core::AllRowsBlank(
        TableModel({"spbm", "sl"}, {{"", 1}, {" SP00001 ", 2}, {QVariant(), 3}}), 0));
    // Another column's values do not matter.
    EXPECT_TRUE(core::AllRowsBlank(TableModel({"spbm", "sl"}, {{"", 1}}), 0));
}

TEST(ExeDirTest, IsTheProgramFolderWithTrailingSlash)
{
    // The program folder is returned with a trailing "/" appended.
    EXPECT_EQ(core::GetExeDir(), QCoreApplication::applicationDirPath() + "/");
}

} // namespace
