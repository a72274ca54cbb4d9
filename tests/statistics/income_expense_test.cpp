#include "profit_fixture.h"
#include "statistics/business_result.h"
#include "statistics/income_expense.h"

namespace {

using namespace profittest;
using statistics::IncomeExpenseGrouping;
using statistics::IncomeExpense;

const ledgers::Period March({2024, 3, 1}, {2024, 3, 31});

class IncomeExpenseStatistics : public ProfitTest
{
protected:
    double cell(const ledgers::StatisticsTable &t, const QString &row, const QString &measure)
    {
        const int r = t.find(row);
        const int m = t.measureIndex(measure);
        return (r < 0 || m < 0) ? -999999 : t.value(r, m);
    }
};

// Income is read from other income, receivable increases and payable decreases; expenses
// from the other three; reversed documents count with their reversals; codes are found
// whatever their case; an item of another kind's table or an unknown code is dropped.
TEST_F(IncomeExpenseStatistics, PerItemAndDetail)
{
    on({2024, 3, 10});
    const qint64 two = items(22, {{"01", 100}, {"01", 50}, {"02", 7}});  // one document, two lines of 01
    items(26, {{"01", 20}});
    items(25, {{"02", 3}});
    items(21, {{"01", 300}, {"02", 40}});
    items(24, {{"02", 5}});
    items(27, {{"01", 11}});
    const qint64 reversed = items(22, {{"01", 1000}});
    reverse(reversed);
    on({2024, 4, 1});
    items(22, {{"01", 9999}});  // after the period

    const auto income = statistics::itemTotals(conn(), IncomeExpense::Income, March);
    EXPECT_DOUBLE_EQ(cell(income, "01", "je"), 170);
    EXPECT_DOUBLE_EQ(cell(income, "02", "je"), 10);
    const auto expense = statistics::itemTotals(conn(), IncomeExpense::Expense, March);
    EXPECT_DOUBLE_EQ(cell(expense, "01", "je"), 311);
    EXPECT_DOUBLE_EQ(cell(expense, "02", "je"), 45);

    // Detail: one row per document with the sum of its matching lines.
    const auto rows = statistics::itemDocuments(conn(), IncomeExpense::Income, March, "01", {}, {});
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows.at(0).id, two);
    EXPECT_DOUBLE_EQ(rows.at(0).je, 150);
    EXPECT_FALSE(rows.at(0).hcbz);
    EXPECT_TRUE(rows.at(2).hcbz);
    EXPECT_TRUE(rows.at(3).hcbz);
    EXPECT_DOUBLE_EQ(rows.at(2).je + rows.at(3).je, 0);
    EXPECT_EQ(statistics::itemDocuments(conn(), IncomeExpense::Income, March, {}, {}, {}).size(), 5u);
}

// Handler and department: blank and null are none ("其它"); a department's detail lists its
// sub-departments; the department tree rolls amounts up into every ancestor and once into
// 合计; an employee who left loses the amount by employee; an unknown department is "其它".
TEST_F(IncomeExpenseStatistics, CrossTables)
{
    on({2024, 3, 10});
    items(21, {{"01", 10}}, "Y1", "01");
    items(21, {{"01", 20}}, "Y2", "0101");
    items(21, {{"02", 30}}, "Y1", "010101");
    const qint64 none = items(21, {{"01", 1}});
    const qint64 blank = items(21, {{"02", 2}});
    conn().execute("UPDATE prindx SET jsr = NULL, bmbm = NULL WHERE id = ?", {none});
    conn().execute("UPDATE prindx SET jsr = '', bmbm = ' ' WHERE id = ?", {blank});
    // An employee who has left, and a department code no row has any more.
    conn().execute("INSERT INTO ygbm (YGBM, YGMC, ZZ) VALUES ('Y9', '王九', 1)");
    const qint64 gone = items(21, {{"01", 4}}, "Y9", "02");
    conn().execute("UPDATE prindx SET bmbm = '99' WHERE id = ?", {gone});
    // An item code without an item row, as an older program could leave it.
    const qint64 stale = items(21, {{"01", 8}}, "Y1", "02");
    conn().execute("UPDATE fyzc SET bm = '09' WHERE id = ?", {stale});
    items(21, {{"01", 16}}, "y1", "01");     // codes in another case

    const auto byEmployee = statistics::crossTable(conn(), IncomeExpense::Expense,
                                                   IncomeExpenseGrouping::Employee, March);
    const auto &e = byEmployee.table;
    EXPECT_DOUBLE_EQ(cell(e, "Y1", "b01"), 26);
    EXPECT_DOUBLE_EQ(cell(e, "Y1", "b02"), 30);
    EXPECT_DOUBLE_EQ(cell(e, "Y1", "b09"), 8);
    EXPECT_DOUBLE_EQ(cell(e, "Y1", "hj"), 64);
    EXPECT_DOUBLE_EQ(cell(e, "Y2", "hj"), 20);
    EXPECT_DOUBLE_EQ(cell(e, "其它", "b01"), 1);
    EXPECT_DOUBLE_EQ(cell(e, "其它", "b02"), 2);
    EXPECT_EQ(e.find("Y9"), -1);
    ASSERT_EQ(byEmployee.columns.columns().size(), 3u);
    EXPECT_EQ(byEmployee.columns.columns().at(0).title, "工资");
    EXPECT_EQ(byEmployee.columns.columns().at(2).title, "09");

    const auto byDepartment = statistics::crossTable(conn(), IncomeExpense::Expense,
                                                     IncomeExpenseGrouping::Department, March);
    EXPECT_DOUBLE_EQ(cell(byDepartment.table, "01", "hj"), 26);  // itself only
    EXPECT_DOUBLE_EQ(cell(byDepartment.table, "其它", "hj"), 3);

    const auto tree = statistics::departmentTree(conn(), IncomeExpense::Expense, March);
    const auto &t = tree.table;
    EXPECT_DOUBLE_EQ(cell(t, "010101", "b02"), 30);
    EXPECT_DOUBLE_EQ(cell(t, "0101", "hj"), 50);
    EXPECT_DOUBLE_EQ(cell(t, "01", "hj"), 76);
    EXPECT_DOUBLE_EQ(cell(t, "02", "hj"), 8);
    EXPECT_DOUBLE_EQ(cell(t, "其它", "hj"), 7);  // none, blank and the unknown 99
    EXPECT_DOUBLE_EQ(cell(t, "合计", "hj"), 91);
    EXPECT_DOUBLE_EQ(cell(t, "合计", "b02"), 32);

    // The details behind the rows.
    auto ids = [&](const QString &jsr, const QString &bmbm) {
        return statistics::itemDocuments(conn(), IncomeExpense::Expense, March, {}, jsr, bmbm).size();
    };
    EXPECT_EQ(ids("其它", {}), 2u);
    EXPECT_EQ(ids({}, "其它"), 2u);
    EXPECT_EQ(ids({}, "01"), 4u);    // 01, 0101, 010101 and the second 01
    EXPECT_EQ(ids({}, "0101"), 2u);
    EXPECT_EQ(ids("Y1", {}), 4u);
}

// A year per month: months grouped by the database, handler and department narrow it.
TEST_F(IncomeExpenseStatistics, Months)
{
    on({2024, 1, 31});
    items(22, {{"01", 10}}, "Y1", "0101");
    on({2024, 3, 15});
    items(22, {{"01", 20}, {"02", 1}}, "Y2", "010101");
    on({2024, 12, 31});
    items(22, {{"01", 40}}, "Y1", "02");
    on({2025, 1, 1});
    items(22, {{"01", 80}});

    const auto all = statistics::monthTotals(conn(), IncomeExpense::Income, 2024);
    EXPECT_DOUBLE_EQ(cell(all, "01", "je1"), 10);
    EXPECT_DOUBLE_EQ(cell(all, "01", "je3"), 20);
    EXPECT_DOUBLE_EQ(cell(all, "01", "je12"), 40);
    EXPECT_DOUBLE_EQ(cell(all, "01", "je13"), 70);
    EXPECT_DOUBLE_EQ(cell(all, "02", "je13"), 1);
    const auto y1 = statistics::monthTotals(conn(), IncomeExpense::Income, 2024, "Y1");
    EXPECT_DOUBLE_EQ(cell(y1, "01", "je13"), 50);
    const auto sales = statistics::monthTotals(conn(), IncomeExpense::Income, 2024, {}, "0101");
    EXPECT_DOUBLE_EQ(cell(sales, "01", "je13"), 30);
}

class BusinessResultTest : public ProfitTest
{};

TEST_F(BusinessResultTest, EmptyPeriodHasEveryRowAtZero)
{
    const auto s = statistics::BusinessResult::compute(conn(), {{2023, 1, 1}, {2023, 1, 31}});
    QStringList keys;
    for (const auto &r : s.rows()) {
        keys << r.bm;
        EXPECT_DOUBLE_EQ(r.je, 0) << r.bm.toStdString();
    }
    EXPECT_EQ(keys.join(','), "@srhj,@xs,@by,@tj,@th,@zzcx,@qtsrhj,sr01,sr02,@zchj,@xscb,@bs,"
                              "@fyhj,fy01,fy02,@lr");
    EXPECT_EQ(s.rows().at(1).mc, "    销售收入");
    EXPECT_EQ(s.rows().at(7).mc, "        房租收入");
}

// Every row from its documents; reversed documents count with their reversals.
TEST_F(BusinessResultTest, RowsFromTheirDocuments)
{
    on({2024, 3, 5});
    save(4, {goods(AVG, 10, 9, 5), line(BAT, 3, 7.01, 4, "P1", BatchDate)});  // 111.03, cost 62
    save(5, {goods(AVG, 2, 9, 5)});                                   // -18, cost -10
    save(7, {goods(AVG, 1, 12, 5)}, 12);                              // 12, cost 5
    save(8, {goods(AVG, 1, 12, 5)}, 12);                              // -12, cost -5
    const qint64 rev = save(4, {goods(AVG, 1, 100, 5)});
    reverse(rev);
    save(13, {stock(AVG, 2, 5)});                                     // 报溢 10
    save(12, {stock(AVG, 1, 5)});                                     // 报损 5
    save(2, {line(BAT, 2, 5.5, 6, "P2", P2Date)});                    // 11 - 12 = -1
    save(16, {assembly(false, AVG, 2, 5), assembly(true, AVG, 1, 12)}, 0, CT1, YH1, CK1, CK1);
    save(15, {stock(AVG, 10, 4, 5)});                                 // 40 - 50 = -10
    items(22, {{"01", 100}});
    const qint64 stale = items(25, {{"01", 7}});
    conn().execute("UPDATE yfkjs SET bm = '09' WHERE id = ?", {stale}); // no item: nothing
    items(21, {{"02", 30}});
    items(27, {{"01", 6}});

    const auto s = statistics::BusinessResult::compute(conn(), March);
    EXPECT_DOUBLE_EQ(s.value("@xs"), 93.03);
    EXPECT_DOUBLE_EQ(s.value("@xscb"), 52);
    EXPECT_DOUBLE_EQ(s.value("@by"), 10);
    EXPECT_DOUBLE_EQ(s.value("@bs"), 5);
    EXPECT_DOUBLE_EQ(s.value("@th"), -1);
    EXPECT_DOUBLE_EQ(s.value("@zzcx"), 2);
    EXPECT_DOUBLE_EQ(s.value("@tj"), -10);
    EXPECT_DOUBLE_EQ(s.value("sr01"), 100);
    EXPECT_DOUBLE_EQ(s.value("sr02"), 0);
    EXPECT_DOUBLE_EQ(s.value("@qtsrhj"), 100);
    EXPECT_DOUBLE_EQ(s.value("fy01"), 6);
    EXPECT_DOUBLE_EQ(s.value("fy02"), 30);
    EXPECT_DOUBLE_EQ(s.value("@fyhj"), 36);
    EXPECT_DOUBLE_EQ(s.value("@srhj"), 93.03 + 10 - 1 + 2 - 10 + 100);
    EXPECT_DOUBLE_EQ(s.value("@zchj"), 52 + 5 + 36);
    EXPECT_DOUBLE_EQ(s.value("@lr"), core::roundTo(194.03 - 93, 2));

    auto corrected = s;
    corrected.correctReturnDifference(-0.37);
    EXPECT_DOUBLE_EQ(corrected.value("@th"), -1.37);
    EXPECT_DOUBLE_EQ(corrected.value("@srhj"), core::roundTo(194.03 - 0.37, 2));
    EXPECT_DOUBLE_EQ(corrected.value("@lr"), core::roundTo(101.03 - 0.37, 2));
    EXPECT_EQ(statistics::BusinessResult::itemCodeOf("sr01"), "01");
    EXPECT_EQ(statistics::BusinessResult::itemCodeOf("@th"), "");
}

} // namespace
