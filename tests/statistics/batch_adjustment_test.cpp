#include "profit_fixture.h"
#include "support/account_fixture.h"
#include "ledger_proofs.h"
#include "statistics/line_split.h"
#include "statistics/business_result.h"
#include "statistics/sales_cost.h"

#include <atomic>
#include <cmath>
#include <limits>
#include <string>
#include <thread>

namespace {

using namespace profittest;
using statistics::adjustBatch;
using statistics::BatchChoice;

const ledgers::Period March({2024, 3, 1}, {2024, 3, 31});

class BatchAdjustment : public ProfitTest
{
protected:
    qint64 sale(int djlx, double sl, const QString &ph, const QDate &scrq, double cost,
                double price = 9)
    {
        on({2024, 3, 5});
        // Retail is paid in full at the desk.
        const double paid = (djlx == 7 || djlx == 8) ? core::roundTo(sl * price, 2) : 0;
        return save(djlx, {line(BAT, sl, price, cost, ph, scrq)}, paid);
    }
    void expectProofsHold()
    {
        EXPECT_EQ(ledgertest::stockMismatches(conn()).join('\n').toStdString(), "");
        EXPECT_EQ(documents::checkInvariants(conn()).join('\n').toStdString(), "");
    }
};

// Re-assigning a line to the batch it already has posts in and out the same quantity.
TEST_F(BatchAdjustment, OwnBatchChangesNothing)
{
    for (const int djlx : {4, 5, 7, 8, 2}) {
        const qint64 id = sale(djlx, 10, "P1", BatchDate, 4);
        const QStringList before = balances();
        const QString table = statistics::costLineTable(djlx);
        const QString lineBefore = lineText(table, id, 1);
        const auto r = adjustBatch(conn(), shown(djlx, id, 1), {"P1", BatchDate, 4});
        EXPECT_TRUE(r.done) << djlx << r.message.toStdString();
        EXPECT_EQ(r.oldAmount, 40);
        EXPECT_EQ(r.newAmount, 40);
        EXPECT_EQ(balances(), before) << djlx;
        EXPECT_EQ(lineText(table, id, 1), lineBefore);
    }
    expectProofsHold();
}

// Each type moves the two batches its way round and rewrites the line.
TEST_F(BatchAdjustment, MovesBothBatchesByType)
{
    struct Case
    {
        int djlx;
        double p1, p2;  // batches after the adjustment (P1 starts at 100 less/more 10)
    };
    // Out types: the sale took 10 of P1 (90 left); moved to P2: P1 100, P2 40.
    // In types: the return put 10 into P1 (110); moved to P2: P1 100, P2 60.
    const Case cases[] = {{4, 100, 40}, {7, 100, 40}, {2, 100, 40}, {5, 100, 60}, {8, 100, 60}};
    for (const Case &c : cases) {
        const qint64 id = sale(c.djlx, 10, "P1", BatchDate, 4);
        const double p1 = batch("P1", 4), p2 = batch("P2", 6);
        const auto r = adjustBatch(conn(), shown(c.djlx, id, 1), {"P2", P2Date, 6});
        ASSERT_TRUE(r.done) << c.djlx << r.message.toStdString();
        EXPECT_EQ(r.oldAmount, 40);
        EXPECT_EQ(r.newAmount, 60);
        const double sign = statistics::costLineGoesOut(c.djlx) ? 1 : -1;
        EXPECT_DOUBLE_EQ(batch("P1", 4), p1 + sign * 10) << c.djlx;
        EXPECT_DOUBLE_EQ(batch("P2", 6), p2 - sign * 10) << c.djlx;
        EXPECT_EQ(lineText(statistics::costLineTable(c.djlx), id, 1), "P2/2024-02-01/6/10");
        expectProofsHold();
    }
}

// A new batch holding less than the quantity refuses and nothing moves; so does a return
// whose old batch has gone below its quantity.
TEST_F(BatchAdjustment, ShortBatchRefusesAndMovesNothing)
{
    const qint64 id = sale(4, 10, "P1", BatchDate, 4);
    const QStringList before = balances();
    const auto r = adjustBatch(conn(), shown(4, id, 1), {"P3", P3Date, 3});
    EXPECT_FALSE(r.done);
    EXPECT_EQ(r.message, "SP02商品库存数量不够。");
    EXPECT_EQ(balances(), before);
    EXPECT_EQ(lineText("xsd", id, 1), "P1/2024-01-10/4/10");

    // A return of 8 into P3 (now 13), then 12 of P3 sold: the return's batch holds 1.
    const qint64 ret = sale(5, 8, "P3", P3Date, 3);
    sale(4, 12, "P3", P3Date, 3);
    const QStringList before2 = balances();
    const auto r2 = adjustBatch(conn(), shown(5, ret, 1), {"P2", P2Date, 6});
    EXPECT_EQ(r2.message, "SP02商品库存数量不够。");
    EXPECT_EQ(balances(), before2);
    expectProofsHold();
}

// What the operator saw is checked again inside the transaction.
TEST_F(BatchAdjustment, RefusesWhatChangedSinceShown)
{
    const qint64 id = sale(4, 10, "P1", BatchDate, 4);
    const statistics::ShownLine seen = shown(4, id, 1);

    // Another workstation changed the line's cost.
    statistics::ShownLine stale = seen;
    stale.cbjj = 4.5;
    EXPECT_EQ(adjustBatch(conn(), stale, {"P2", P2Date, 6}).message,
              statistics::LineChangedMessage);
    stale = seen;
    stale.sl = 9;
    EXPECT_EQ(adjustBatch(conn(), stale, {"P2", P2Date, 6}).message,
              statistics::LineChangedMessage);
    stale = seen;
    stale.hh = 7;
    EXPECT_EQ(adjustBatch(conn(), stale, {"P2", P2Date, 6}).message,
              statistics::LineMissingMessage);

    // Goods costed by moving average are not adjusted.
    const qint64 avg = save(4, {line(AVG, 2, 9, 5)});
    EXPECT_EQ(adjustBatch(conn(), shown(4, avg, 1), {"P2", P2Date, 6}).message,
              statistics::OnlyBatchGoodsAdjustedMessage);

    // A second connection reverses the document between showing and adjusting.
    auto other = accountSet().openAnother();
    documents::DocumentService otherService(*other, settings());
    ASSERT_TRUE(otherService.reverse(id, testsupport::administratorRights()).saved());
    const QStringList before = balances();
    const auto r = adjustBatch(conn(), seen, {"P2", P2Date, 6});
    EXPECT_FALSE(r.done);
    EXPECT_EQ(r.message, statistics::ReversedMeanwhileMessage);
    EXPECT_EQ(balances(), before);
    EXPECT_EQ(lineText("xsd", id, 1), "P1/2024-01-10/4/10");
    expectProofsHold();
}

// Only a batch the goods has in the document's warehouse, at a cost of 0 or more, takes a
// line, on every type: nothing is made up, nothing moves, the line stays. A value that is
// no number, or that no column holds, and a batch number its column cannot hold are
// answered with the house's messages before the database is asked, never thrown.
TEST_F(BatchAdjustment, RefusesBatchesThatDoNotExistAndCostsThatCannotBe)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const QString notANumber = QStringLiteral("请输入数字。");
    struct Case
    {
        const char *what;
        BatchChoice to;
        double sl;    // the shown line's quantity (10 as saved)
        double cbjj;  // the shown line's cost (4 as saved)
        QString message;
    };
    const Case cases[] = {
        {"a batch number the goods lacks", {"P9", P2Date, 6}, 10, 4,
         statistics::BatchMissingMessage},
        {"a batch at a cost it was not posted at", {"P2", P2Date, 5}, 10, 4,
         statistics::BatchMissingMessage},
        {"a batch with another production date", {"P2", P3Date, 6}, 10, 4,
         statistics::BatchMissingMessage},
        {"a batch of another warehouse", {"Q1", BatchDate, 4}, 10, 4,
         statistics::BatchMissingMessage},
        // A batch of cost 0 is taken (BatchOfCostZeroTakesALine), but P2 is not one.
        {"cost 0 of a batch at another cost", {"P2", P2Date, 0}, 10, 4,
         statistics::BatchMissingMessage},
        {"cost -5", {"P9", P2Date, -5}, 10, 4, statistics::BatchCostNegativeMessage},
        {"cost -0.000001", {"P2", P2Date, -0.000001}, 10, 4,
         statistics::BatchCostNegativeMessage},
        {"cost 1e300", {"P2", P2Date, 1e300}, 10, 4, QStringLiteral("成本价超出可以保存的范围。  ")},
        {"cost -1e300", {"P2", P2Date, -1e300}, 10, 4,
         QStringLiteral("成本价超出可以保存的范围。  ")},
        {"quantity 1e300", {"P2", P2Date, 6}, 1e300, 4,
         QStringLiteral("数量超出可以保存的范围。  ")},
        {"a batch number holding U+0000", {QStringLiteral("P2") + QChar(0), P2Date, 6}, 10, 4,
         QStringLiteral("批号含有不能保存的字符。   ")},
        {"a batch number of 51 characters", {QString(51, QLatin1Char('P')), P2Date, 6}, 10, 4,
         QStringLiteral("批号最多50个字符。   ")},
        {"cost NaN", {"P2", P2Date, nan}, 10, 4, notANumber},
        {"cost infinite", {"P2", P2Date, inf}, 10, 4, notANumber},
        {"quantity NaN", {"P2", P2Date, 6}, nan, 4, notANumber},
        {"quantity infinite", {"P2", P2Date, 6}, -inf, 4, notANumber},
        {"line cost NaN", {"P2", P2Date, 6}, 10, nan, notANumber},
    };
    // Batch Q1 of the goods lies in the other warehouse only.
    on({2024, 3, 2});
    save(1, {line(BAT, 10, 4, 0, "Q1", BatchDate)}, 0, CT1, YH1, CK2);
    for (const int djlx : {4, 5, 7, 8, 2}) {
        const qint64 id = sale(djlx, 10, "P1", BatchDate, 4);
        const QString table = statistics::costLineTable(djlx);
        for (const Case &c : cases) {
            SCOPED_TRACE(std::to_string(djlx) + " " + c.what);
            const QStringList before = balances();
            const int batches = int(scalarOf("SELECT count(*) FROM sppctz"));
            statistics::ShownLine l = shown(djlx, id, 1);
            l.sl = c.sl;
            l.cbjj = c.cbjj;
            statistics::AdjustmentResult r;
            EXPECT_NO_THROW(r = adjustBatch(conn(), l, c.to));
            EXPECT_FALSE(r.done);
            EXPECT_EQ(r.message, c.message);
            EXPECT_EQ(balances(), before);
            EXPECT_EQ(int(scalarOf("SELECT count(*) FROM sppctz")), batches);
            EXPECT_EQ(lineText(table, id, 1), "P1/2024-01-10/4/10");
        }
    }
    expectProofsHold();
}

// A purchase at price 0 makes a batch of cost 0: the picker offers it, and a line of any
// type moves to it like to any other batch.
TEST_F(BatchAdjustment, BatchOfCostZeroTakesALine)
{
    on({2024, 3, 2});
    save(1, {line(BAT, 50, 0, 0, "P0", P3Date)});
    ASSERT_DOUBLE_EQ(batch("P0", 0), 50);
    for (const int djlx : {4, 7, 2, 5, 8}) {
        SCOPED_TRACE(djlx);
        const qint64 id = sale(djlx, 10, "P1", BatchDate, 4);
        const double p1 = batch("P1", 4), p0 = batch("P0", 0);
        const auto r = adjustBatch(conn(), shown(djlx, id, 1), {"P0", P3Date, 0});
        ASSERT_TRUE(r.done) << r.message.toStdString();
        EXPECT_EQ(r.oldAmount, 40);
        EXPECT_EQ(r.newAmount, 0);
        const double sign = statistics::costLineGoesOut(djlx) ? 1 : -1;
        EXPECT_DOUBLE_EQ(batch("P1", 4), p1 + sign * 10);
        EXPECT_DOUBLE_EQ(batch("P0", 0), p0 - sign * 10);
        EXPECT_EQ(lineText(statistics::costLineTable(djlx), id, 1), "P0/2024-02-02/0/10");
        expectProofsHold();
    }
}

// The batch number and the missing production date are written as given.
TEST_F(BatchAdjustment, BatchWrittenLiterally)
{
    on({2024, 3, 2});
    save(1, {line(BAT, 20, 5, 0, "P'X", {})});
    const qint64 id = sale(4, 10, "P1", BatchDate, 4);
    const auto r = adjustBatch(conn(), shown(4, id, 1), {"P'X", {}, 5});
    ASSERT_TRUE(r.done) << r.message.toStdString();
    EXPECT_EQ(lineText("xsd", id, 1), "P'X//5/10");
    EXPECT_DOUBLE_EQ(batch("P'X", 5), 10);
    EXPECT_TRUE(conn().scalar("SELECT scrq FROM xsd WHERE id = ?", {id}).isNull());
    expectProofsHold();
}

// The list's cost and profit follow the adjusted line: a return moved to a cheaper batch
// lowers that return's gross profit by the rounded difference.
TEST_F(BatchAdjustment, ListFollowsTheLine)
{
    const qint64 ret = sale(5, 3.333, "P2", P2Date, 6, 8);
    auto rowOf = [&](qint64 id) {
        for (const statistics::SalesCostRow &r : statistics::salesCostRows(conn(), March))
            if (r.id == id)
                return r;
        return statistics::SalesCostRow{};
    };
    const statistics::SalesCostRow before = rowOf(ret);
    EXPECT_DOUBLE_EQ(before.zkje, -26.66);
    EXPECT_DOUBLE_EQ(before.cbje, -20);  // round(3.333 x 6, 2) = 20.00
    EXPECT_DOUBLE_EQ(before.lr, -6.66);
    const auto r = adjustBatch(conn(), shown(5, ret, 1), {"P1", BatchDate, 4});
    ASSERT_TRUE(r.done) << r.message.toStdString();
    EXPECT_DOUBLE_EQ(r.oldAmount, 20);
    EXPECT_DOUBLE_EQ(r.newAmount, 13.33);
    const statistics::SalesCostRow after = rowOf(ret);
    EXPECT_DOUBLE_EQ(after.cbje, -13.33);
    EXPECT_DOUBLE_EQ(after.lr, before.lr - (r.oldAmount - r.newAmount));
    expectProofsHold();
}

// The list adds up to the statement's cost of sales: retail sales without a known partner
// are listed; a department filter takes its sub-departments; "其它" takes blank and null.
TEST_F(BatchAdjustment, ListFiltersAndAddsUp)
{
    on({2024, 3, 5});
    auto sold = [&](int djlx, double sl, const QString &bmbm) {
        const double paid = (djlx == 7 || djlx == 8) ? core::roundTo(sl * 9, 2) : 0;
        Document d = make(djlx, {line(AVG, sl, 9, 5)}, paid);
        d.header.bmbm = bmbm;
        if (djlx == 7 || djlx == 8) {
            const stockdocs::RetailPolicy policy(djlx);
            const documents::SaveResult r = service().save(d, policy);
            EXPECT_TRUE(r.saved()) << r.message.toStdString();
            return r.id;
        }
        return checkAndSave(d);
    };
    const qint64 a = sold(4, 1, "01");
    const qint64 b = sold(4, 2, "0101");
    const qint64 c = sold(5, 1, "010101");
    const qint64 d = sold(7, 3, "02");
    const qint64 e = sold(8, 1, {});
    const qint64 f = sold(4, 4, {});
    conn().execute("UPDATE prindx SET dwbm = NULL WHERE id = ?", {d});
    conn().execute("UPDATE prindx SET dwbm = 'ZZ99', bmbm = ' ' WHERE id = ?", {e});
    // Both ways of reading give the same rows.
    auto ids = [&](const QString &department) {
        ledgers::DocumentFilter filter;
        filter.department = department;
        QStringList byRead[2];
        QList<qint64> out;
        for (const auto read : {statistics::SalesCostRead::Database, statistics::SalesCostRead::Logic}) {
            out.clear();
            for (const auto &r : statistics::salesCostRows(conn(), March, filter, read)) {
                out << r.id;
                byRead[read == statistics::SalesCostRead::Logic]
                    << QStringLiteral("%1 %2 %3 %4 %5 %6").arg(r.id).arg(r.zkje).arg(r.cbje).arg(r.lr)
                           .arg(r.dwmc, r.rq.toString(Qt::ISODate));
            }
        }
        EXPECT_EQ(byRead[0], byRead[1]);
        return out;
    };
    {
        // A goods filter keeps the documents with a line of those goods, summed over them.
        ledgers::DocumentFilter goods;
        goods.goods = AVG;
        EXPECT_EQ(statistics::salesCostRows(conn(), March, goods, statistics::SalesCostRead::Logic).size(), 6u);
        EXPECT_EQ(statistics::salesCostRows(conn(), March, goods, statistics::SalesCostRead::Database).size(), 6u);
        goods.goods = BAT;
        EXPECT_EQ(statistics::salesCostRows(conn(), March, goods, statistics::SalesCostRead::Logic).size(), 0u);
    }
    EXPECT_EQ(ids("01"), (QList<qint64>{a, b, c}));
    EXPECT_EQ(ids("0101"), (QList<qint64>{b, c}));
    EXPECT_EQ(ids("其它"), (QList<qint64>{e, f}));
    EXPECT_EQ(ids({}).size(), 6);  // partners unknown or missing included
    double cost = 0;
    for (const auto &r : statistics::salesCostRows(conn(), March))
        cost += r.cbje;
    EXPECT_DOUBLE_EQ(core::roundTo(cost, 2),
                     statistics::BusinessResult::compute(conn(), March).value("@xscb"));
}

class LineSplit : public ProfitTest
{};

TEST_F(LineSplit, PartsAreCheckedInOrder)
{
    struct Case
    {
        double sl, q1, q2;
        QString message;
    };
    const Case cases[] = {
        {10, 3, 7, {}},
        {0.3, 0.1, 0.2, {}},
        {10, 0, 10, statistics::SplitPartNotPositiveMessage},
        {10, -1, 11, statistics::SplitPartNotPositiveMessage},
        {10, 3, 0, statistics::SplitPartNotPositiveMessage},
        {10, 0, 0, statistics::SplitPartNotPositiveMessage},
        {10, 3, 8, statistics::SplitSumMismatchMessage},
        {10, 3, 6.9999999, {}},  // beyond the sixth decimal
        {10, 3, 6.99999, statistics::SplitSumMismatchMessage},
        // A part is stored with six decimals: one that rounds to nothing is nothing.
        {10, 0.0000004, 9.9999996, statistics::SplitPartNotPositiveMessage},
        {10, 9.9999996, 0.0000004, statistics::SplitPartNotPositiveMessage},
        {10, 0.0000006, 9.9999994, {}},
        {10, std::numeric_limits<double>::quiet_NaN(), 10, QStringLiteral("请输入数字。")},
        {10, 3, std::numeric_limits<double>::infinity(), QStringLiteral("请输入数字。")},
        {10, -std::numeric_limits<double>::infinity(), 3, QStringLiteral("请输入数字。")},
        {std::numeric_limits<double>::quiet_NaN(), 3, 7, QStringLiteral("请输入数字。")},
        {10, 1e300, -1e300, statistics::SplitSumMismatchMessage},
    };
    for (const Case &c : cases) {
        const auto refusal = statistics::splitPartsRefusal(c.sl, c.q1, c.q2);
        EXPECT_EQ(refusal.value_or(QString()), c.message) << c.sl << " " << c.q1 << " " << c.q2;
    }
}

// Parts the line cannot be split into, through the split itself: refused with nothing
// written, the document as it was; a value that is no number answered, never thrown.
TEST_F(LineSplit, RefusedPartsWriteNothing)
{
    on({2024, 3, 5});
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const QString notANumber = QStringLiteral("请输入数字。");
    const struct
    {
        const char *what;
        double q1, q2;
        double cbjj;  // the shown line's cost (4 as saved)
        QString message;
    } cases[] = {
        {"a part that rounds to 0", 0.0000004, 9.9999996, 4,
         statistics::SplitPartNotPositiveMessage},
        {"a negative part", -1, 11, 4, statistics::SplitPartNotPositiveMessage},
        {"a part NaN", nan, 10, 4, notANumber},
        {"a part infinite", 1, inf, 4, notANumber},
        {"parts not adding up", 3, 6, 4, statistics::SplitSumMismatchMessage},
        {"a line cost NaN", 3, 7, nan, notANumber},
    };
    for (const int djlx : {4, 5, 2}) {
        const qint64 id = save(djlx, {line(BAT, 10, 2, 4, "P1", BatchDate)});
        const QString table = statistics::costLineTable(djlx);
        for (const auto &c : cases) {
            SCOPED_TRACE(std::to_string(djlx) + " " + c.what);
            const QStringList before = balances();
            const QVariantList lines = conn().firstRow(
                QStringLiteral("SELECT count(*), sum(sl), sum(je) FROM %1 WHERE id = ?").arg(table),
                {id});
            statistics::ShownLine l = shown(djlx, id, 1);
            l.cbjj = c.cbjj;
            statistics::SplitResult r;
            EXPECT_NO_THROW(r = statistics::splitLine(conn(), l, c.q1, c.q2));
            EXPECT_FALSE(r.done);
            EXPECT_EQ(r.message, c.message);
            EXPECT_EQ(conn().firstRow(
                          QStringLiteral("SELECT count(*), sum(sl), sum(je) FROM %1 WHERE id = ?")
                              .arg(table),
                          {id}),
                      lines);
            EXPECT_EQ(balances(), before);
        }
    }
    EXPECT_EQ(documents::checkInvariants(conn()).join('\n').toStdString(), "");
}

// 10 at 1.99 split into 3 + 7: the new line is priced from the unit values, the old line
// keeps the remainders, the document adds up as before.
TEST_F(LineSplit, AmountsAndNumbering)
{
    on({2024, 3, 5});
    DocumentLine l = line(BAT, 10, 1.99, 4, "P1", BatchDate);
    l.zk = 0.9;
    l.sll = 17;
    l.bz = QStringLiteral("备注");
    documents::recalcLine(l, QStringLiteral("0.##"));
    const qint64 id = save(4, {l});
    auto sums = [&] {
        return conn()
            .firstRow("SELECT sum(sl), sum(je), sum(zkje), sum(sj), sum(hsje) FROM xsd WHERE id = ?",
                      {id});
    };
    const QVariantList before = sums();
    const QStringList balancesBefore = balances();
    const auto r = statistics::splitLine(conn(), shown(4, id, 1), 3, 7);
    ASSERT_TRUE(r.done) << r.message.toStdString();
    EXPECT_EQ(r.newHh, 2);
    const QVariantList n = conn().firstRow(
        "SELECT sl, je, zkje, sj, hsje, ph, scrq, cbjj, dj, zkdj, coalesce(bz, ''), coalesce(kpje, 0) "
        "FROM xsd WHERE id = ? AND hh = 2",
        {id});
    ASSERT_FALSE(n.isEmpty());
    EXPECT_DOUBLE_EQ(n.at(0).toDouble(), 7);
    EXPECT_DOUBLE_EQ(n.at(1).toDouble(), 13.93);
    const double zkje2 = core::roundTo(7 * l.zkdj, 2);
    EXPECT_DOUBLE_EQ(n.at(2).toDouble(), zkje2);
    EXPECT_DOUBLE_EQ(n.at(3).toDouble(), core::roundTo(0.17 * zkje2, 2));
    EXPECT_DOUBLE_EQ(n.at(4).toDouble(), core::roundTo(7 * l.hsdj, 2));
    EXPECT_EQ(n.at(5).toString(), "P1");
    EXPECT_EQ(n.at(6).toDate(), BatchDate);
    EXPECT_DOUBLE_EQ(n.at(7).toDouble(), 4);
    EXPECT_EQ(n.at(10).toString(), "");
    EXPECT_DOUBLE_EQ(n.at(11).toDouble(), 0);
    EXPECT_DOUBLE_EQ(conn().scalar("SELECT je FROM xsd WHERE id = ? AND hh = 1", {id}).toDouble(),
                     5.97);
    EXPECT_EQ(conn().scalar("SELECT bz FROM xsd WHERE id = ? AND hh = 1", {id}).toString(), "备注");
    const QVariantList after = sums();
    for (int i = 0; i < before.size(); ++i)
        EXPECT_DOUBLE_EQ(after.at(i).toDouble(), before.at(i).toDouble()) << i;
    EXPECT_EQ(balances(), balancesBefore);

    // 0.1 + 0.2 splits 0.3.
    const qint64 small = save(4, {line(BAT, 0.3, 2, 4, "P1", BatchDate)});
    EXPECT_TRUE(statistics::splitLine(conn(), shown(4, small, 1), 0.1, 0.2).done);

    // Lines numbered 1, 2, 4: the new line is 5.
    const qint64 gap = save(4, {line(BAT, 1, 2, 4, "P1", BatchDate), line(BAT, 2, 2, 4, "P1", BatchDate),
                                line(BAT, 3, 2, 4, "P1", BatchDate)});
    conn().execute("UPDATE xsd SET hh = 4 WHERE id = ? AND hh = 3", {gap});
    const auto g = statistics::splitLine(conn(), shown(4, gap, 4), 1, 2);
    EXPECT_TRUE(g.done);
    EXPECT_EQ(g.newHh, 5);

    // A split refused by its parts or by a changed line writes nothing.
    statistics::ShownLine stale = shown(4, id, 1);
    EXPECT_EQ(statistics::splitLine(conn(), stale, 0, 3).message,
              statistics::SplitPartNotPositiveMessage);
    stale.ph = "P2";
    EXPECT_EQ(statistics::splitLine(conn(), stale, 1, 2).message, statistics::LineChangedMessage);
    EXPECT_EQ(conn().scalar("SELECT count(*) FROM xsd WHERE id = ?", {id}).toInt(), 2);
}

// Two workstations splitting lines of one document at once both succeed, numbering their
// new lines apart; a reversed document is not split.
TEST_F(LineSplit, ConcurrentSplitsAndReversed)
{
    on({2024, 3, 5});
    const qint64 id = save(2, {line(BAT, 4, 5, 4, "P1", BatchDate), line(BAT, 6, 5, 4, "P1", BatchDate)});
    const statistics::ShownLine lines[2] = {shown(2, id, 1), shown(2, id, 2)};
    int newHh[2] = {0, 0};
    std::atomic<int> failures{0};
    auto run = [&](int who) {
        try {
            auto c = accountSet().openAnother();
            const auto r = statistics::splitLine(*c, lines[who], 1, lines[who].sl - 1);
            if (!r.done)
                ++failures;
            newHh[who] = r.newHh;
        } catch (...) {
            ++failures;
        }
    };
    std::thread a([&] { run(0); });
    std::thread b([&] { run(1); });
    a.join();
    b.join();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_NE(newHh[0], newHh[1]);
    EXPECT_EQ(std::min(newHh[0], newHh[1]), 3);
    EXPECT_EQ(std::max(newHh[0], newHh[1]), 4);
    EXPECT_DOUBLE_EQ(scalarOf("SELECT sum(sl) FROM jhthd WHERE id = ?", {id}), 10);

    reverse(id);
    EXPECT_EQ(statistics::splitLine(conn(), shown(2, id, 1), 0.5, 0.5).message,
              statistics::ReversedMeanwhileMessage);
}

// A batch goods' stock value is the sum of what its postings moved, each amount rounded to
// the cent (quantity x cost), never its batches' quantities at their costs: the two part by
// up to half a cent a posting. Lines split into halves and moved back to a batch of cost
// 0.33 one by one take out 0.17 each for 0.165 of batch: after eight, the stock value is
// 0.04 below its batches' value, exactly what the postings moved (nothing drifts), and the
// balances check.
TEST_F(BatchAdjustment, BatchValueIsItsPostingsRoundedToTheCent)
{
    on({2024, 3, 2});
    save(1, {line(BAT, 40, 0.33, 0, QStringLiteral("Q1"), {}),
             line(BAT, 40, 1.5, 0, QStringLiteral("Q2"), {})});
    ASSERT_EQ(batch("Q1", 0.33), 40);
    ASSERT_EQ(batch("Q2", 1.5), 40);
    const auto goodsValue = [&] {
        return scalarOf(QStringLiteral("SELECT kcje FROM spbm WHERE spbm = ?"), {BAT});
    };
    const auto batchesValue = [&] {
        return scalarOf(QStringLiteral("SELECT sum(SL * JJ) FROM sppctz WHERE SPBM = ?"), {BAT});
    };
    const BatchChoice q1{QStringLiteral("Q1"), {}, 0.33};
    const BatchChoice q2{QStringLiteral("Q2"), {}, 1.5};
    const qint64 id = sale(4, 8, QStringLiteral("Q1"), {}, 0.33);
    const double apartBefore = goodsValue() - batchesValue();
    EXPECT_NEAR(apartBefore, 0, 1e-9);
    double expected = goodsValue();
    int postings = 0;
    const auto adjust = [&](int hh, const BatchChoice &to) {
        const auto r = adjustBatch(conn(), shown(4, id, hh), to);
        ASSERT_TRUE(r.done) << r.message.toStdString();
        // A sale's line goes back into its batch at the old cost, out of the new at its own.
        expected = core::roundTo(expected + r.oldAmount - r.newAmount, 2);
        postings += 2;
        EXPECT_EQ(goodsValue(), expected);
    };
    adjust(1, q2);
    for (int part = 0; part < 8; ++part) {
        SCOPED_TRACE(part);
        const statistics::ShownLine whole = shown(4, id, 1);
        const auto split = statistics::splitLine(conn(), whole, whole.sl - 0.5, 0.5);
        ASSERT_TRUE(split.done) << split.message.toStdString();
        adjust(split.newHh, q1);
    }
    EXPECT_EQ(shown(4, id, 1).sl, 4);
    EXPECT_EQ(batch("Q1", 0.33), 36);
    EXPECT_EQ(batch("Q2", 1.5), 36);
    const double apart = goodsValue() - batchesValue();
    EXPECT_NEAR(apart, -0.04, 1e-9);
    EXPECT_LE(std::fabs(apart), 0.005 * postings);
    expectProofsHold();
}

} // namespace
