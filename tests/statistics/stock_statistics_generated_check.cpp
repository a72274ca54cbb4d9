// Compiled into test_statistics where the shop generator is built.
#include "core/numeric.h"
#include "generator/shop_generator.h"
#include "ledgers/movement_totals.h"
#include "statistics/stock_movement_sums.h"
#include "statistics/stock_statistics.h"
#include "support/account_fixture.h"

#include <QSqlQuery>

namespace {

class GeneratedStockStatistics : public testsupport::AccountTest
{
};

// Over two generated years with every document type, reversals and back-dated documents:
// the movement statistics of the first day start on the opening stock and those ending on
// the last day end on today's stock, per warehouse and in all; every goods' closing less
// its opening is what went in less what went out; the warehouses add up to the whole.
TEST_F(GeneratedStockStatistics, MovementStatisticsMeetTheOpeningAndTodaysStock)
{
    testsupport::generateShop(conn(), 3000);
    const ledgers::Period first(testsupport::ShopFirstDay, testsupport::ShopFirstDay);
    const ledgers::Period last({2025, 12, 1}, testsupport::ShopLastDay);
    const ledgers::Period year(testsupport::ShopFirstDay, {2024, 12, 31});

    QStringList warehouses;
    db::Rows w = conn().exec(QStringLiteral("SELECT ckbm FROM ckbm ORDER BY ckbm"));
    while (w.next())
        warehouses << w.value(0).toString();
    ASSERT_GE(warehouses.size(), 3);

    // Opening and today's stock per warehouse (empty: all) and goods.
    QHash<QString, double> opening;
    QHash<QString, double> today;
    db::Rows q = conn().exec(QStringLiteral("SELECT ckbm, spbm, qcsl, sl FROM sptz"));
    while (q.next()) {
        for (const QString &ck : {QString(), q.value(0).toString()}) {
            const QString key = ck + QLatin1Char('/') + q.value(1).toString().toCaseFolded();
            opening[key] += q.value(2).toDouble();
            today[key] += q.value(3).toDouble();
        }
    }
    const auto check = [&](const QString &ck, const ledgers::Period &period,
                           const QHash<QString, double> &expected, const char *measure) {
        const auto s = statistics::readStockMovementStatistics(conn(), period, ck);
        const ledgers::StatisticsTable &t = s.table;
        const int m = t.measureIndex(QString::fromLatin1(measure));
        int mismatches = 0;
        for (int r = 0; r < t.rowCount(); ++r) {
            const double want = core::roundQuantity(
                expected.value(ck + QLatin1Char('/') + t.key(r).toCaseFolded()));
            if (t.value(r, m) != want && ++mismatches <= 5)
                ADD_FAILURE() << ck.toStdString() << " " << t.key(r).toStdString() << " "
                              << measure << " " << t.value(r, m) << " != " << want;
        }
        EXPECT_GE(t.rowCount(), 40);  // the smallest shop has 40 goods
        return s;
    };
    for (const QString &ck : QStringList{QString()} + warehouses) {
        SCOPED_TRACE(ck.toStdString());
        check(ck, first, opening, "kcsl0");
        check(ck, last, today, "kcsl");
    }

    const auto all = statistics::readStockMovementStatistics(conn(), year, {});
    const ledgers::StatisticsTable &t = all.table;
    const auto col = [&](const char *f) { return t.measureIndex(QString::fromLatin1(f)); };
    std::vector<double> closingByWarehouses(size_t(t.rowCount()), 0.0);
    for (const QString &ck : warehouses) {
        const auto one = statistics::readStockMovementStatistics(conn(), year, ck);
        ASSERT_EQ(one.table.rowCount(), t.rowCount());
        for (int r = 0; r < t.rowCount(); ++r)
            closingByWarehouses[size_t(r)] += one.table.value(r, col("kcsl"));
    }
    for (int r = 0; r < t.rowCount(); ++r) {
        SCOPED_TRACE(t.key(r).toStdString());
        EXPECT_DOUBLE_EQ(core::roundQuantity(t.value(r, col("kcsl")) - t.value(r, col("kcsl0"))),
                         core::roundQuantity(t.value(r, col("rk1")) - t.value(r, col("ck1"))));
        EXPECT_DOUBLE_EQ(core::roundTo(t.value(r, col("kcje")) - t.value(r, col("kcje0")), 2),
                         core::roundTo(t.value(r, col("rkje1")) - t.value(r, col("ckje1")), 2));
        EXPECT_DOUBLE_EQ(core::roundQuantity(closingByWarehouses[size_t(r)]),
                         t.value(r, col("kcsl")));
    }
}

// One read per line table, grouped by the database or added up here, gives the sums of the
// line-by-line read, kind by kind, within the period and after it, for every warehouse;
// also once a sale of the period has an id far from every other document's (its header is
// then looked up otherwise than in an array by id).
TEST_F(GeneratedStockStatistics, MovementSumsAgreeWithTheLineRead)
{
    testsupport::generateShop(conn(), 3000);
    const ledgers::Period year(testsupport::ShopFirstDay, {2024, 12, 31});
    QStringList warehouses{QString()};
    db::Rows w = conn().exec(QStringLiteral("SELECT ckbm FROM ckbm ORDER BY ckbm"));
    while (w.next())
        warehouses << w.value(0).toString();
    for (bool farId : {false, true}) {
        if (farId) {
            const qint64 id =
                conn()
                    .scalar(QStringLiteral("SELECT max(id) FROM prindx WHERE djlx = ? AND rq <= ?"),
                            {4, year.end()})
                    .toLongLong();
            ASSERT_GT(id, 0);
            for (const char *table : {"prindx", "xsd"})
                conn().execute(QStringLiteral("UPDATE %1 SET id = ? WHERE id = ?")
                                   .arg(QLatin1String(table)),
                               {id + 50000000, id});
        }
        for (const QString &ck : warehouses) {
            SCOPED_TRACE(farId ? "far id" : "ids as generated");
            ledgers::MovementTotals lines;
            lines.read(conn(), year, ck);
            ASSERT_GT(lines.goods().size(), 10u);
            for (auto strategy : {ledgers::GroupStrategy::Logic, ledgers::GroupStrategy::Database}) {
                SCOPED_TRACE(ck.toStdString() + (strategy == ledgers::GroupStrategy::Logic
                                                     ? " logic" : " database"));
                statistics::StockMovementSums sums;
                sums.read(conn(), year.start(), year.end(), ck, strategy);
                EXPECT_EQ(sums.goods().size(), lines.goods().size());
                int mismatches = 0;
                for (const ledgers::GoodsMovements &g : lines.goods()) {
                    const ledgers::GoodsMovements *s = sums.find(g.spbm);
                    ASSERT_TRUE(s) << g.spbm.toStdString();
                    const bool same = s->sl == g.sl && s->amount == g.amount && s->inSl == g.inSl
                                      && s->outSl == g.outSl && s->inAmount == g.inAmount
                                      && s->outAmount == g.outAmount && s->laterSl == g.laterSl
                                      && s->laterAmount == g.laterAmount;
                    if (!same && ++mismatches <= 3)
                        ADD_FAILURE() << g.spbm.toStdString() << " later " << s->laterAmount
                                      << " / " << g.laterAmount << ", in " << s->inAmount << " / "
                                      << g.inAmount << ", out " << s->outAmount << " / "
                                      << g.outAmount;
                }
                // Only what comes after the end.
                statistics::StockMovementSums later;
                later.read(conn(), year.end().addDays(1), year.end(), ck, strategy);
                for (const ledgers::GoodsMovements &g : lines.goods()) {
                    const ledgers::GoodsMovements *s = later.find(g.spbm);
                    EXPECT_EQ(s ? s->laterSl : 0.0, g.laterSl) << g.spbm.toStdString();
                    EXPECT_EQ(s ? s->inSl + s->outSl : 0.0, 0.0);
                }
            }
        }
    }
}

} // namespace
