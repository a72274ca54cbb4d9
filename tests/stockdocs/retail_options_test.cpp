#include "stockdocs/retail_options.h"
#include "stockdocs/ticket_height.h"
#include "support/account_fixture.h"

#include <QSqlQuery>

#include <cmath>

namespace {

using stockdocs::RetailOptions;

class RetailOptionsTest : public testsupport::AccountTest
{
protected:
    void SetUp() override
    {
        AccountTest::SetUp();
        if (IsSkipped())
            return;
        conn().execute(QStringLiteral("INSERT INTO ckbm (ckbm, ckmc) VALUES ('CK001', '总仓')"));
        conn().execute(QStringLiteral("INSERT INTO wldwbm (dwbm, dwmc) VALUES ('LS01', '零售客户')"));
        conn().execute(QStringLiteral("INSERT INTO xjyhbm (bm, mc, qcye, qmye) "
                                      "VALUES ('YH001', '现金', 0, 0)"));
    }

    // The columns of the settings row the desk options leave alone.
    QVariantList otherColumns()
    {
        return conn().firstRow(QStringLiteral("SELECT DWJC, CBHSFF, DJXS, KG1, KG10, SLL "
                                              "FROM xtpz WHERE ID = 1"));
    }
};

RetailOptions everythingSet()
{
    RetailOptions o;
    o.dwbm = QStringLiteral("LS01");
    o.ckbm = QStringLiteral("CK001");
    o.zhbm = QStringLiteral("YH001");
    o.XGRQ = true;
    o.XGDW = false;
    o.XGCK = true;
    o.XGZH = false;
    o.XGZK = true;
    o.JRBBJ = true;
    o.SBMWS = 2;
    o.TMWS = 5;
    o.SJWS = 4;
    o.ZLWS = 6;
    o.SBM = QStringLiteral("21");
    return o;
}

// A new account set starts with nothing allowed and the scale layout it was seeded with.
TEST_F(RetailOptionsTest, NewAccountSetAllowsNothing)
{
    const RetailOptions o = stockdocs::readRetailOptions(conn());
    EXPECT_TRUE(o.dwbm.isEmpty() && o.ckbm.isEmpty() && o.zhbm.isEmpty());
    EXPECT_FALSE(o.XGRQ || o.XGDW || o.XGCK || o.XGZH || o.XGZK || o.JRBBJ);
    EXPECT_EQ(o.SBM, QStringLiteral("20"));
    EXPECT_EQ(o.SBMWS, 2);
    EXPECT_EQ(o.TMWS, 5);
}

// What is saved reads back the same, every switch on its own, while the rest of the row
// (company, costing method, switches of the program) stays as it was.
TEST_F(RetailOptionsTest, SavedOptionsReadBackAndLeaveTheRestOfTheRow)
{
    const QVariantList before = otherColumns();
    RetailOptions o = everythingSet();
    ASSERT_FALSE(stockdocs::saveRetailOptions(conn(), o));
    EXPECT_EQ(stockdocs::readRetailOptions(conn()), o);
    EXPECT_EQ(otherColumns(), before);

    // Each switch turned the other way alone, so none is stored in another's column.
    for (bool RetailOptions::*flag : {&RetailOptions::XGRQ, &RetailOptions::XGDW,
                                      &RetailOptions::XGCK, &RetailOptions::XGZH,
                                      &RetailOptions::XGZK, &RetailOptions::JRBBJ}) {
        RetailOptions changed = o;
        changed.*flag = !(o.*flag);
        ASSERT_FALSE(stockdocs::saveRetailOptions(conn(), changed));
        EXPECT_EQ(stockdocs::readRetailOptions(conn()), changed);
    }
    EXPECT_EQ(otherColumns(), before);
}

// Emptied code boxes store no code; a code with a quote is stored as typed.
TEST_F(RetailOptionsTest, CodesAreStoredAsTyped)
{
    RetailOptions o = everythingSet();
    o.dwbm = QStringLiteral("A'B");
    o.ckbm.clear();
    o.zhbm = QStringLiteral("  ");
    ASSERT_FALSE(stockdocs::saveRetailOptions(conn(), o));
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT dwbm FROM xtpz WHERE ID = 1")).toString(),
              QStringLiteral("A'B"));
    EXPECT_TRUE(conn().scalar(QStringLiteral("SELECT ckbm FROM xtpz WHERE ID = 1")).isNull());
    EXPECT_TRUE(conn().scalar(QStringLiteral("SELECT zhbm FROM xtpz WHERE ID = 1")).isNull());
}

// Values the columns cannot hold are refused with the box to go back to, and nothing of
// the options is written; digit counts stay within 0..10.
TEST_F(RetailOptionsTest, RefusesWhatTheRowCannotHold)
{
    const struct
    {
        void (*change)(RetailOptions &);
        const char *field;
    } cases[] = {
        {[](RetailOptions &o) { o.SBM = QStringLiteral("12345678901"); }, "sbm"},
        {[](RetailOptions &o) { o.dwbm = QStringLiteral("LS\n01"); }, "dwbm"},
        {[](RetailOptions &o) { o.ckbm = QString(11, QLatin1Char('C')); }, "ckbm"},
        {[](RetailOptions &o) { o.zhbm = QString(QChar(0xD800)); }, "zhbm"},
    };
    const RetailOptions stored = stockdocs::readRetailOptions(conn());
    for (const auto &c : cases) {
        RetailOptions o = everythingSet();
        c.change(o);
        const masterdata::CheckResult refused = stockdocs::saveRetailOptions(conn(), o);
        ASSERT_TRUE(refused) << c.field;
        EXPECT_EQ(refused->field, QString::fromLatin1(c.field));
        EXPECT_FALSE(refused->message.isEmpty());
        EXPECT_EQ(stockdocs::readRetailOptions(conn()), stored) << c.field;
    }

    RetailOptions wide = everythingSet();
    wide.SBMWS = 11;
    wide.ZLWS = -3;
    ASSERT_FALSE(stockdocs::saveRetailOptions(conn(), wide));
    const RetailOptions read = stockdocs::readRetailOptions(conn());
    EXPECT_EQ(read.SBMWS, 10);
    EXPECT_EQ(read.ZLWS, 0);
}

// Without the settings row the options read as nothing allowed, and saving adds the row.
TEST_F(RetailOptionsTest, SavingAddsAMissingRow)
{
    conn().execute(QStringLiteral("DELETE FROM xtpz"));
    EXPECT_EQ(stockdocs::readRetailOptions(conn()), RetailOptions());
    ASSERT_FALSE(stockdocs::saveRetailOptions(conn(), everythingSet()));
    EXPECT_EQ(stockdocs::readRetailOptions(conn()), everythingSet());
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT COUNT(*) FROM xtpz")).toInt(), 1);
}

// A NULL prefix reads as none, so one empty column stops nothing.
TEST_F(RetailOptionsTest, NullPrefixReadsAsNone)
{
    ASSERT_FALSE(stockdocs::saveRetailOptions(conn(), everythingSet()));
    conn().execute(QStringLiteral("UPDATE xtpz SET SBM = NULL"));
    const RetailOptions o = stockdocs::readRetailOptions(conn());
    EXPECT_TRUE(o.SBM.isEmpty());
    EXPECT_EQ(o.SJWS, 4);
}

// The desks show the names of the default codes; a code that names nothing shows none.
TEST_F(RetailOptionsTest, DefaultsCarryTheNamesOfTheirCodes)
{
    RetailOptions o = everythingSet();
    o.zhbm = QStringLiteral("YH009");
    ASSERT_FALSE(stockdocs::saveRetailOptions(conn(), o));
    const stockdocs::RetailDefaults d = stockdocs::readRetailDefaults(conn());
    EXPECT_EQ(d.options, o);
    EXPECT_EQ(d.partnerName, QStringLiteral("零售客户"));
    EXPECT_EQ(d.warehouseName, QStringLiteral("总仓"));
    EXPECT_TRUE(d.accountName.isEmpty());
}

// The ticket's paper length in tenths of a millimetre: twice the top margin, the header,
// one data band a row and the footer, 38 pixels to the centimetre, rounded, plus 3 mm.
TEST(TicketHeight, FitsThePaperToTheRows)
{
    const struct
    {
        double t, h, d;
        int n;
        double f;
        int tenths;
    } cases[] = {
        {0, 60, 20, 3, 80, 556},   // 200 px -> 526.3 -> 526 + 30
        {0, 60, 20, 4, 80, 609},   // one row more: 220 px -> 578.9 -> 579 + 30
        {0, 60, 20, 0, 80, 398},   // no rows: 140 px -> 368.4
        {10, 60, 20, 3, 80, 609},  // the top margin counts twice
        {0, 0, 0, 0, 0, 30},       // an empty template still gets the 3 mm
        {0, 19, 0, 0, 0, 80},      // 19 px is exactly 5 mm
        {0, 60, 20, -2, 80, 398},  // a negative count is no row
        {-5, 60, std::nan(""), 3, 80, 398},  // nonsense measures count as 0
        {0, 60, 20, 1000, 80, 53030},        // a long ticket: 20140 px
    };
    for (const auto &c : cases) {
        EXPECT_EQ(stockdocs::ticketPageHeight(c.t, c.h, c.d, c.n, c.f), c.tenths)
            << c.t << " " << c.h << " " << c.d << " " << c.n << " " << c.f;
    }
}

} // namespace
