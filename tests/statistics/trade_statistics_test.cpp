#include "ledger_fixture.h"
#include "db/concurrent_reads.h"
#include "ledgers/read_snapshot.h"
#include "statistics/goods_sales_statistics.h"
#include "statistics/trade_details.h"
#include "statistics/trade_measures.h"
#include "statistics/trade_statistics.h"

#include <QSqlQuery>

namespace {

using namespace ledgertest;
using ledgers::DocumentFilter;
using ledgers::Period;
using statistics::Dimension;
using statistics::TradeKind;
using statistics::TradeStatistics;

const Period March({2024, 3, 1}, {2024, 3, 31});

class TradeStatisticsTest : public LedgerTest
{
protected:
    void SetUp() override
    {
        LedgerTest::SetUp();
        if (IsSkipped())
            return;
        db::Connection &c = conn();
        c.execute(QStringLiteral("INSERT INTO ygbm (YGBM, YGMC, ZZ) VALUES ('Y1', '赵六', 0)"));
        c.execute(QStringLiteral("INSERT INTO ygbm (YGBM, YGMC, ZZ) VALUES ('Y2', '孙七', 1)"));
        for (const char *bm : {"01", "0101", "0102", "02"})
            c.execute(QStringLiteral("INSERT INTO bmbm (bmbm, bmmc) VALUES (?, ?)"),
                      {QString::fromLatin1(bm), QStringLiteral("部门") + QLatin1String(bm)});
        on({2024, 3, 5});
    }

    // Saves a document of `djlx` with its handler and department.
    qint64 saveFor(int djlx, const QVector<DocumentLine> &lines, const QString &jsr,
                   const QString &bmbm, const QString &dwbm = CT1)
    {
        double paid = 0;
        if (djlx == 7 || djlx == 8) {
            for (const DocumentLine &l : lines)
                paid += l.hsje;
        }
        Document d = make(djlx, lines, paid, dwbm.isEmpty() ? CT1 : dwbm);
        d.header.jsr = jsr;
        d.header.bmbm = bmbm;
        if (djlx == 7 || djlx == 8) {
            const stockdocs::RetailPolicy policy(djlx);
            const documents::SaveResult r = service().save(d, policy);
            EXPECT_TRUE(r.saved()) << r.message.toStdString();
            // A checkout imported without a customer.
            if (dwbm.isEmpty())
                conn().execute(QStringLiteral("UPDATE prindx SET dwbm = NULL WHERE id = ?"),
                               {r.id});
            return r.id;
        }
        return checkAndSave(d);
    }

    TradeStatistics read(Dimension d, TradeKind k = TradeKind::Sales,
                         const DocumentFilter &f = {}, const Period &p = March)
    {
        return TradeStatistics::read(conn(), d, k, p, f);
    }
    static double value(const TradeStatistics &s, const QString &key, int measure)
    {
        const int row = s.table.find(key);
        EXPECT_GE(row, 0) << key.toStdString();
        return row < 0 ? -999 : s.table.value(row, measure);
    }
};

// Sales net of returns per goods item over the five sales tables: a return of 3 and a sale
// of 5 give 2; retail counts like sales; a consignment settlement adds its amount to the
// amount and the tax-inclusive amount and nothing to the tax; averages divide the rounded
// sums and are 0 where the net quantity is 0.
TEST_F(TradeStatisticsTest, SalesByGoodsNetOfReturns)
{
    save(4, {goods(AVG, 5, 10)});
    save(5, {goods(AVG, 3, 10)});
    save(7, {goods(BAT, 2, 20)}, 40);
    save(8, {goods(BAT, 2, 30)}, 60);   // quantity nets to 0, amounts do not
    save(28, {stock(AVG, 4, 8, 5)});
    save(29, {stock(AVG, 1, 100)});
    on({2024, 4, 1});
    save(4, {goods(AVG, 7, 10)});  // after the period

    const TradeStatistics s = read(Dimension::Goods);
    EXPECT_EQ(value(s, AVG, s.quantity), 3);
    EXPECT_EQ(value(s, AVG, s.amount), 50 - 30 + 100);
    EXPECT_EQ(value(s, AVG, s.tax), 0);
    EXPECT_EQ(value(s, AVG, s.inclusive), 120);
    EXPECT_EQ(value(s, AVG, s.average), 40);
    EXPECT_EQ(value(s, BAT, s.quantity), 0);
    EXPECT_EQ(value(s, BAT, s.amount), -20);
    EXPECT_EQ(value(s, BAT, s.average), 0);
    EXPECT_EQ(value(s, BAT, s.inclusiveAverage), 0);

    // Purchases read the purchase tables only.
    const TradeStatistics p = read(Dimension::Goods, TradeKind::Purchases);
    EXPECT_EQ(value(p, AVG, p.quantity), 0);
    save(1, {goods(AVG, 6, 4)});
    save(2, {goods(AVG, 1, 4)});
    on({2024, 3, 6});
    EXPECT_EQ(value(read(Dimension::Goods, TradeKind::Purchases), AVG, p.quantity), 0);
}

// Handler dimension: documents without a handler, or with a blank one, count on "其它";
// a retired employee's documents are not counted; the department dimension counts each
// department on its own; a department filter admits its sub-departments.
TEST_F(TradeStatisticsTest, HandlersDepartmentsAndOther)
{
    saveFor(4, {goods(AVG, 1, 10)}, QStringLiteral("Y1"), QStringLiteral("0101"));
    saveFor(4, {goods(AVG, 2, 10)}, QString(), QStringLiteral("0102"));
    saveFor(4, {goods(AVG, 4, 10)}, QStringLiteral(" "), QStringLiteral("01"));
    saveFor(4, {goods(AVG, 8, 10)}, QStringLiteral("Y2"), QStringLiteral("02"));
    saveFor(7, {goods(AVG, 16, 10)}, QString(), QString(), QString());

    const TradeStatistics h = read(Dimension::Handler);
    EXPECT_EQ(h.table.find(QStringLiteral("Y2")), -1);
    EXPECT_EQ(value(h, QStringLiteral("Y1"), h.quantity), 1);
    EXPECT_EQ(value(h, QStringLiteral("其它"), h.quantity), 2 + 4 + 16);

    const TradeStatistics d = read(Dimension::Department);
    EXPECT_EQ(value(d, QStringLiteral("01"), d.quantity), 4);
    EXPECT_EQ(value(d, QStringLiteral("0101"), d.quantity), 1);
    EXPECT_EQ(value(d, QStringLiteral("其它"), d.quantity), 16);

    DocumentFilter f;
    f.department = QStringLiteral("01");
    const TradeStatistics g = read(Dimension::Goods, TradeKind::Sales, f);
    EXPECT_EQ(value(g, AVG, g.quantity), 1 + 2 + 4);
    // The drill-down of that goods row, handed the filter with its sub-departments, lists
    // the same three documents; the row of department 01 itself lists its own one.
    f.goods = AVG;
    EXPECT_EQ(statistics::readTradeDetails(conn(), 2, March, f).size(), 3u);
    f.departmentWithSubs = false;
    EXPECT_EQ(statistics::readTradeDetails(conn(), 2, March, f).size(), 1u);
    // "其它" of the handler lists the documents with a null and with a blank handler.
    DocumentFilter other;
    other.handler = DocumentFilter::Other;
    EXPECT_EQ(statistics::readTradeDetails(conn(), 2, March, other).size(), 3u);
}

// The drill-down: one row per document and table in id order, sales in rksl and returns in
// cksl, the average price of the selected lines rounded to cents, the partner's name,
// documents without a partner listed, reversals flagged.
TEST_F(TradeStatisticsTest, DrillDownRows)
{
    const qint64 sale = save(4, {goods(AVG, 2, 10), goods(AVG, 1, 13), goods(BAT, 1, 99)});
    const qint64 ret = save(5, {goods(AVG, 3, 10)}, 0, CT2);
    const qint64 retail = saveFor(7, {goods(AVG, 1, 6), goods(AVG, 2, 5)}, {}, {}, QString());
    const qint64 reversed = save(4, {goods(AVG, 1, 10)});
    const qint64 red = reverse(reversed);

    DocumentFilter f;
    f.goods = AVG;
    const auto rows = statistics::readTradeDetails(conn(), 2, March, f);
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows[0].id, sale);
    EXPECT_EQ(rows[0].rksl, 3);
    EXPECT_EQ(rows[0].cksl, 0);
    EXPECT_EQ(rows[0].jg, 11);  // (20 + 13) / 3
    EXPECT_EQ(rows[0].dwmc, QStringLiteral("甲公司"));
    EXPECT_EQ(rows[1].id, ret);
    EXPECT_EQ(rows[1].cksl, 3);
    EXPECT_EQ(rows[1].dwmc, QStringLiteral("乙公司"));
    EXPECT_EQ(rows[2].id, retail);
    EXPECT_EQ(rows[2].rksl, 3);
    EXPECT_EQ(rows[2].jg, 5.33);  // 16 / 3 to cents
    EXPECT_EQ(rows[2].dwmc, QString());
    EXPECT_EQ(rows[3].id, reversed);
    EXPECT_TRUE(rows[3].hcbz);
    EXPECT_EQ(rows[4].id, red);
    EXPECT_TRUE(rows[4].hcbz);
    EXPECT_EQ(rows[4].rksl, -1);

    // Modes 5 and 6 read one table each; a mode outside 1..8 reads none.
    EXPECT_EQ(statistics::readTradeDetails(conn(), 5, March, f).size(), 3u);
    EXPECT_EQ(statistics::readTradeDetails(conn(), 6, March, f).size(), 1u);
    EXPECT_EQ(statistics::readTradeDetails(conn(), 1, March, f).size(), 0u);
    EXPECT_EQ(statistics::readTradeDetails(conn(), 9, March, f).size(), 0u);
}

// Documents saved out of date order: the drill-down lists exactly the month's documents,
// its first and last day included.
TEST_F(TradeStatisticsTest, DrillDownOfDocumentsSavedOutOfDateOrder)
{
    const std::vector<qint64> ids = saveOnDays(4, AVG, datesAroundMarch());
    DocumentFilter f;
    f.goods = AVG;
    const auto rows = statistics::readTradeDetails(conn(), 2, March, f);
    const std::pair<qint64, double> expected[] = {{ids[0], 1}, {ids[3], 8}, {ids[4], 16}};
    ASSERT_EQ(rows.size(), std::size(expected));
    for (size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(rows[i].id, expected[i].first);
        EXPECT_EQ(rows[i].rksl, expected[i].second);
    }
}

// The sales ranking's measures per goods item: the discounted amount, the tax, the cost as
// the line's quantity times the cost price it was posted at, to cents, and the profit; a
// retail return subtracts every measure; a consignment settlement has no tax and its je
// is the amount; the handler dimension has "其它".
TEST_F(TradeStatisticsTest, SalesRankingMeasures)
{
    const QString discounted = QStringLiteral("SP05"), consigned = QStringLiteral("SP06");
    addGoods(discounted, Average);
    addGoods(consigned, Average);

    DocumentLine sale = goods(discounted, 2, 50, 30.555);
    sale.zk = 0.9;
    documents::recalcLine(sale, QStringLiteral("0.##"));
    saveFor(4, {sale}, QStringLiteral("Y1"), {});
    saveFor(7, {goods(AVG, 3, 10, 5)}, {}, {});
    saveFor(8, {goods(AVG, 1, 10, 5)}, {}, {});
    save(28, {stock(consigned, 1, 200, 150)});
    save(29, {stock(consigned, 1, 200, 150)});

    const statistics::SalesRanking r =
        statistics::SalesRanking::read(conn(), Dimension::Goods, March, {});
    struct Row
    {
        QString spbm;
        double sl, zkje, se, hsje, cbje, lr;
    };
    const Row rows[] = {
        {discounted, 2, 90, 0, 90, 61.11, 28.89},
        {AVG, 3 - 1, 30 - 10, 0, 20, 15 - 5, 10},
        {consigned, 1, 200, 0, 200, 150, 50},
    };
    for (const Row &w : rows) {
        SCOPED_TRACE(w.spbm.toStdString());
        const int row = r.table.find(w.spbm);
        ASSERT_GE(row, 0);
        EXPECT_EQ(r.table.value(row, r.quantity), w.sl);
        EXPECT_EQ(r.table.value(row, r.amount), w.zkje);
        EXPECT_EQ(r.table.value(row, r.tax), w.se);
        EXPECT_EQ(r.table.value(row, r.inclusive), w.hsje);
        EXPECT_EQ(r.table.value(row, r.cost), w.cbje);
        EXPECT_EQ(r.table.value(row, r.profit), w.lr);
    }

    const statistics::SalesRanking h =
        statistics::SalesRanking::read(conn(), Dimension::Handler, March, {});
    EXPECT_EQ(h.table.value(h.table.find(QStringLiteral("Y1")), h.amount), 90);
    EXPECT_EQ(h.table.value(h.table.find(QStringLiteral("其它")), h.amount), 20 + 200);
}

// Every way of reading the trade measures gives the same totals: the database's grouping
// or the logic's, each line table on its own or all in one statement, narrowed by the
// period's ids or not, under a filter; without cost the other measures stay.
TEST_F(TradeStatisticsTest, ReadWaysAgree)
{
    save(4, {goods(AVG, 5, 10, 5), goods(BAT, 1, 7)});
    saveFor(5, {goods(AVG, 2, 10)}, QStringLiteral("Y1"), QStringLiteral("0101"));
    saveFor(7, {goods(AVG, 3, 6)}, {}, {}, QString());
    save(8, {goods(BAT, 1, 7)}, 7);
    save(28, {stock(AVG, 4, 8, 5)});
    save(29, {stock(AVG, 1, 100)});
    reverse(save(4, {goods(AVG, 1, 10)}));
    on({2024, 4, 2});
    save(4, {goods(AVG, 9, 10)});  // after the period

    const auto text = [](const ledgers::GroupedTotals &t) {
        QStringList rows;
        for (int k = 0; k < t.size(); ++k) {
            QStringList v{t.keys.at(k).isEmpty() ? QStringLiteral("-") : t.keys.at(k)};
            for (const double x : t.sums[size_t(k)])
                v << QString::number(core::roundTo(x, 6));
            rows << v.join(QLatin1Char(' '));
        }
        rows.sort();
        return rows.join(QLatin1Char('|')).toStdString();
    };
    for (const Dimension d : {Dimension::Goods, Dimension::Department}) {
        for (const bool filtered : {false, true}) {
            statistics::TradeScope base;
            base.key = statistics::keyExpression(d);
            base.period = March;
            if (filtered)
                base.filter.partner = CT1;
            const std::string want =
                text(statistics::readTradeMeasures(conn(), base, ledgers::GroupStrategy::Logic));
            for (const auto strategy : {ledgers::GroupStrategy::Database,
                                        ledgers::GroupStrategy::Logic}) {
                for (const int options : {0, 1, 2, 3}) {
                    statistics::TradeScope s = base;
                    s.narrowById = options & 1;
                    s.oneStatement = options & 2;
                    SCOPED_TRACE(testing::Message() << int(d) << filtered << int(strategy)
                                                    << options);
                    EXPECT_EQ(text(statistics::readTradeMeasures(conn(), s, strategy)), want);
                }
            }
        }
    }
    statistics::TradeScope s;
    s.key = statistics::keyExpression(Dimension::Goods);
    s.period = March;
    s.oneStatement = true;
    s.withCost = false;
    const ledgers::GroupedTotals t = statistics::readTradeMeasures(conn(), s);
    const int row = t.find(AVG);
    ASSERT_GE(row, 0);
    EXPECT_EQ(t.sums[size_t(row)][statistics::Cost], 0);
    EXPECT_EQ(t.sums[size_t(row)][statistics::Profit],
              t.sums[size_t(row)][statistics::DiscountedAmount]);
    EXPECT_EQ(core::roundTo(t.sums[size_t(row)][statistics::Quantity], 6), 5 - 2 + 3 + 1);
}

// A year's sales per goods item (ranked, and by month) read in parts at once (on an SQLite
// file) equal what one
// reader reads, row for row and measure for measure; and a change another workstation
// commits after the reading's snapshot began is never mixed in, whether it lands before the
// read in parts or while its readers begin: the answer is the snapshot's one state.
TEST_F(TradeStatisticsTest, SalesReadInPartsAreOneReadersAndOneState)
{
    const Period year({2024, 1, 1}, {2024, 12, 31});
    for (int month = 1; month <= 12; ++month) {
        on({2024, month, 1 + month});
        save(4, {goods(AVG, month, 10, 5), goods(BAT, 1, 7)});
        if (month % 3 == 0)
            save(5, {goods(AVG, 1, 10.5)});
        if (month % 2 == 0)
            save(7, {goods(AVG, 0.25, 6.2)}, 1.55);
        if (month % 4 == 0)
            save(8, {goods(BAT, 1, 7)}, 7);
    }
    // The sales ranking and the sales by month, each goods item's every measure.
    const auto figures = [&](db::Connection &c) {
        QStringList rows;
        for (const ledgers::StatisticsTable &t :
             {statistics::SalesRanking::read(c, Dimension::Goods, year, {}).table,
              statistics::MonthlySalesStatistics::read(c, 2024, {},
                                                       ledgers::GroupStrategy::Logic)
                  .table}) {
            for (int row = 0; row < t.rowCount(); ++row) {
                QStringList v{t.key(row)};
                for (int m = 0; m < t.measureCount(); ++m)
                    v << QString::number(t.value(row, m), 'f', 6);
                rows << v.join(QLatin1Char(' '));
            }
        }
        return rows.join(QLatin1Char('\n')).toStdString();
    };
    const bool inParts = conn().backend() == db::Backend::Sqlite;
    EXPECT_EQ(db::ConcurrentReads::parts(conn()), inParts ? db::ConcurrentReads::MostAtOnce : 1);

    // One reader: a connection inside a write transaction reads every line itself.
    auto other = accountSet().openAnother();
    std::string oneReader;
    {
        db::Transaction tx(*other);
        EXPECT_EQ(db::ConcurrentReads::parts(*other), 1);
        oneReader = figures(*other);
    }
    ASSERT_NE(oneReader.find(AVG.toStdString()), std::string::npos);
    EXPECT_EQ(figures(conn()), oneReader);

    bool written = false;
    // Once: the readers of each statistic begin.
    const auto write = [&] {
        if (written)
            return;
        other->execute(QStringLiteral("UPDATE xsd SET sl = sl + 100, zkje = zkje + 1000"));
        written = true;
    };
    const struct
    {
        const char *when;
        bool whileReadersBegin;
    } cases[] = {{"before the read in parts", false}, {"while its readers begin", true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.when);
        written = false;
        {
            const ledgers::ReadSnapshot snapshot(conn());
            EXPECT_EQ(figures(conn()), oneReader);
            if (c.whileReadersBegin)
                db::ConcurrentReads::whileReadersBegin(write);
            else
                write();
            const std::string after = figures(conn());
            db::ConcurrentReads::whileReadersBegin({});
            EXPECT_EQ(after, oneReader);
            // A server reads in one snapshot and has no readers to begin: written now.
            EXPECT_EQ(written, inParts || !c.whileReadersBegin);
            if (!written)
                write();
        }
        // The change is there for a reading that begins after it, and taken back.
        EXPECT_NE(figures(conn()), oneReader);
        other->execute(QStringLiteral("UPDATE xsd SET sl = sl - 100, zkje = zkje - 1000"));
        EXPECT_EQ(figures(conn()), oneReader);
    }
}

// Bad input: a dimension or kind outside its range and a goods code that names nothing give
// empty lists; codes with quotes and wildcards are bound values.
TEST_F(TradeStatisticsTest, BadInputGivesEmptyLists)
{
    save(4, {goods(AVG, 1, 10)});
    EXPECT_EQ(read(Dimension::None).table.rowCount(), 0);
    EXPECT_EQ(TradeStatistics::read(conn(), statistics::dimensionFromMode(6), TradeKind::Sales,
                                    March, {}).table.rowCount(), 0);
    EXPECT_EQ(read(Dimension::Goods, statistics::tradeKindFromInt(3)).table.rowCount(), 0);
    for (const QString &code : {QStringLiteral("NOPE"), QStringLiteral("' OR 1=1 --"),
                                QStringLiteral("%")}) {
        DocumentFilter f;
        f.goods = code;
        f.department = code;
        const TradeStatistics s = read(Dimension::Goods, TradeKind::Sales, f);
        EXPECT_EQ(value(s, AVG, s.quantity), 0) << code.toStdString();
        EXPECT_TRUE(statistics::readTradeDetails(conn(), 2, March, f).empty());
    }
}

} // namespace
