/*
 * Tests the settings row of table xtpz. LoadSystemConfig copies it into SharedState,
 * readSystemConfig and saveSystemConfig read and write it as a SystemConfigRow, and statusBarTexts
 * formats the state for the status bar. The save takes both the row as read and the row as edited,
 * so it writes only what the operator changed. It refuses when another connection changed one of
 * those same settings meanwhile. keepTypedChanges then lays the typed changes over the current row
 * for display.
 */
#include "core/shared_state.h"
#include "system/system_config.h"
#include "db/db_error.h"
#include "support/account_fixture.h"

#include <gtest/gtest.h>

namespace {

class SystemConfigTest : public testsupport::AccountTest
{
protected:
    core::SharedState state;
};

TEST_F(SystemConfigTest, LoadsTheSettingsRow)
{
    // DJXS 3 must give the price format 0.###; KG1 and KG9 are switched on.
    conn().execute(
        "UPDATE xtpz SET DWQC = ?, DH = ?, DJXS = 3, SLL = 17, KG1 = 1, KG9 = 1, CBHSFF = ?",
        {QStringLiteral("某某公司"), QStringLiteral("010-1"), QStringLiteral("指定批次法")});
    EXPECT_TRUE(core::LoadSystemConfig(conn(), state, QDate(2024, 1, 1)));
    EXPECT_EQ(state.CompanyName, QStringLiteral("某某公司"));
    EXPECT_EQ(state.PriceFormat, QStringLiteral("0.###"));
    EXPECT_EQ(state.DefaultTaxRate, 17);
    EXPECT_EQ(state.DefaultCostMethod, QStringLiteral("指定批次法"));
    EXPECT_TRUE(state.PurchasePriceFromGoods);
    EXPECT_FALSE(state.SalesPriceFromGoods);
    EXPECT_TRUE(state.ShowBatchCostOnSale);
    EXPECT_TRUE(state.AllowNegativeStock);
    EXPECT_EQ(state.OpenAccountDate, QDate(2024, 1, 1).addDays(-40000));
    EXPECT_EQ(state.LastCloseDate, state.OpenAccountDate);

    // 7 is not a decimals value the load handles, so the format from the previous load stays.
    conn().execute("UPDATE xtpz SET DJXS = 7");
    core::LoadSystemConfig(conn(), state);
    EXPECT_EQ(state.PriceFormat, QStringLiteral("0.###"))
        << "an unknown decimals value keeps the format";
}

TEST_F(SystemConfigTest, NullSwitchReadsAsOffAndTheLoadGoesOn)
{
    // A settings table of an older kind, whose switches may hold NULL.
    conn().execute("DROP TABLE xtpz");
    // A settings table whose columns have no NOT NULL and no defaults; KG1 to KG11 are appended
    // below.
    QStringList cols{"ID int",          "DWQC varchar(100)",  "DH varchar(50)",
                     "DZ varchar(100)", "SWDJH varchar(50)",  "KHH varchar(100)",
                     "YB varchar(10)",  "CBHSFF varchar(10)", "SLL int",
                     "DJXS int"};
    for (int i = 1; i <= 11; ++i)
        cols << QStringLiteral("KG%1 int").arg(i);
    conn().execute("CREATE TABLE xtpz (" + cols.join(", ") + ")");
    // KG1 is NULL and KG2 is 1; every column not named stays NULL.
    conn().execute(
        "INSERT INTO xtpz (ID, DWQC, SLL, DJXS, KG1, KG2) VALUES (1, 'c', 13, 2, NULL, 1)");
    // Set to true beforehand, so the test sees the NULL switch turn it off rather than merely
    // leave it.
    state.PurchasePriceFromGoods = true;
    EXPECT_TRUE(core::LoadSystemConfig(conn(), state));
    EXPECT_FALSE(state.PurchasePriceFromGoods);
    EXPECT_TRUE(state.SalesPriceFromGoods);
    EXPECT_EQ(state.CompanyName, QStringLiteral("c"));
    EXPECT_EQ(state.DefaultTaxRate, 13);
}

TEST_F(SystemConfigTest, MissingRowIsAnErrorThatChangesNothing)
{
    state.CompanyName = "before";
    // With no row, the load throws and the state keeps what it held.
    conn().execute("DELETE FROM xtpz");
    EXPECT_THROW(core::LoadSystemConfig(conn(), state), db::DbError);
    EXPECT_EQ(state.CompanyName, QStringLiteral("before"));
}

TEST_F(SystemConfigTest, SaveFillsDefaultsAndKeepsNegativeStockOn)
{
    // read is the row as first read; the save compares the edited row against it.
    const core::SystemConfigRow read = core::readSystemConfig(conn());
    core::SystemConfigRow row = read;
    row.DWQC = QStringLiteral("x'); DELETE FROM xtpz; --");
    // NULL tax rate and NULL decimals are saved as 0 and 6.
    row.SLL = QVariant();
    row.DJXS = QVariant();
    // All switches off except KG[3], which is KG4.
    row.KG.fill(false);
    row.KG[3] = true;
    core::saveSystemConfig(conn(), read, row, testsupport::administratorRights());
    const core::SystemConfigRow back = core::readSystemConfig(conn());
    EXPECT_EQ(back.DWQC, row.DWQC);
    EXPECT_EQ(back.SLL.toInt(), 0);
    EXPECT_EQ(back.DJXS.toInt(), 6);
    EXPECT_TRUE(back.KG[3]);
    // KG[9] was set to false in row, yet it reads back true.
    EXPECT_TRUE(back.KG[9]) << "KG10 is stored on whatever it was";
    EXPECT_FALSE(back.KG[0]);

    // Without the row, the save adds it.
    conn().execute("DELETE FROM xtpz");
    // With the row gone, the same save inserts row ID 1.
    core::saveSystemConfig(conn(), read, row, testsupport::administratorRights());
    EXPECT_EQ(conn().scalar("SELECT count(*) FROM xtpz WHERE ID = 1").toInt(), 1);
    EXPECT_TRUE(core::LoadSystemConfig(conn(), state));
    EXPECT_EQ(state.CompanyName, row.DWQC);
}

TEST(StatusBar, TextsOfTheLoginAndCompany)
{
    core::SharedState state;
    state.AccountSetName = QStringLiteral("演示数据库");
    state.BusinessDate = QDate(2008, 3, 5);
    state.OperatorName = QStringLiteral("管理员");
    state.CompanyName = QStringLiteral("公司");
    // Each text is a fixed label followed by the state's value; the date is printed as yyyy-MM-dd.
    const core::StatusBarTexts t = core::statusBarTexts(state);
    EXPECT_EQ(t.accountSet, QStringLiteral("帐套（数据库）：演示数据库"));
    EXPECT_EQ(t.date, QStringLiteral("日期：2008-03-05"));
    EXPECT_EQ(t.operatorName, QStringLiteral("操作员：管理员"));
    EXPECT_EQ(t.company, QStringLiteral("公司"));
}

// The settings window writes what its operator changed while the row still holds what
// was read: a change another workstation made meanwhile to another setting stays, one
// made to a changed setting refuses the save and writes nothing.
TEST_F(SystemConfigTest, ASaveKeepsWhatAnotherWorkstationChangedMeanwhile)
{
    const core::SystemConfigRow read = core::readSystemConfig(conn());
    // A second connection to the same account set changes DWQC and KG2 between the read and the
    // save.
    const auto other = accountSet().openAnother();
    other->execute("UPDATE xtpz SET DWQC = '别处改的公司', KG2 = 1 WHERE ID = 1");

    // Only DWJC differs from read, so the save writes it and leaves DWQC and KG2 as the other
    // connection set them.
    core::SystemConfigRow typed = read;
    typed.DWJC = QStringLiteral("简称");
    EXPECT_EQ(core::saveSystemConfig(conn(), read, typed, testsupport::administratorRights()),
              core::RowWrite::Written);
    // again changes DWQC, which the other connection also changed since typed was read. So the
    // whole save is refused, and the change to DH is not written either.
    core::SystemConfigRow again = typed;
    again.DWQC = QStringLiteral("本处改的公司");
    again.DH = QStringLiteral("010-1");
    EXPECT_EQ(core::saveSystemConfig(conn(), typed, again, testsupport::administratorRights()),
              core::RowWrite::ChangedMeanwhile);

    const core::SystemConfigRow now = core::readSystemConfig(conn());
    EXPECT_EQ(now.DWJC, QStringLiteral("简称"));
    EXPECT_EQ(now.DWQC, QStringLiteral("别处改的公司"));
    EXPECT_EQ(now.DH, read.DH);
    EXPECT_TRUE(now.KG[1]);
    // Takes the fields that differ between typed and again and puts them onto now, so the window
    // can show the current row with the operator's edits kept.
    const core::SystemConfigRow shown = core::keepTypedChanges(typed, again, now);
    EXPECT_EQ(shown.DWQC, QStringLiteral("本处改的公司"));
    EXPECT_EQ(shown.DH, QStringLiteral("010-1"));
    EXPECT_TRUE(shown.KG[1]);
}

} // namespace
