// The stock statistics windows' reads on a generated shop of two years (tests/generator),
// the first year as the period so that the whole second year is rolled back, each with
// its grid model filled (and the movement statistics, 进销存统计 and 畅销商品分析 over an early
// month, a month's span across two months and a late month beside their raw reads):
//  - 商品进销存统计 (Tqnjxctj) over all warehouses and over the main warehouse: one statement
//    for the 23 movement kinds, period and later split in the logic; beside it the way of
//    46 grouped statements (a period and a later one per kind) and a pass over sptz;
//  - 进销存统计 (Tjxctj), 畅销商品分析 (Tcxzxsp), 商品销售分布 (Tspxsckfb) over the year and
//    商品各仓库分布 (Tspckfb);
//  - beside each period of 商品进销存统计 its raw reads: the period's movements
//    (limit/periodMovements), what moved after it (limit/later/*), and the whole of what
//    the window shows read plainly (limit/window: goods, today's stock and the movements);
//  - the window path of 商品进销存统计 over all warehouses: the statistics read, handed to
//    the grid, footers, column widths and the first screen painted; beside it the window's
//    own share, the same statistics read once and handed to the grid again each round.
// The sets: JXC_BENCH_SQLITE=<file> and/or JXC_BENCH_PG=<database> on the server named by
// JXC_PG_HOST, JXC_PG_PORT, JXC_PG_USER and JXC_PG_PASSWORD. Without either nothing is
// measured.
#include "core/numeric.h"
#include "core/shared_state.h"
#include "db/connection.h"
#include "generated_sets.h"
#include "limit_reads.h"
#include "db/dialect.h"
#include "db/row_stream.h"
#include "ledgers/summary_months.h"
#include "ledgers/forms/statistics_rows.h"
#include "ledgers/period.h"
#include "ledgers/stock_movements.h"
#include "statistics/stock_movement_sums.h"
#include "statistics/forms/stock_statistics_windows.h"
#include "statistics/stock_statistics.h"
#include "ui/grid_model.h"
#include "window_path.h"

#include <QApplication>
#include <QHash>
#include <QSqlQuery>

#include <benchmark/benchmark.h>

#include <array>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

const ledgers::Period Year({2024, 1, 1}, {2024, 12, 31});
// The second year: nothing after it to roll back. Beside the first year it shows what the
// roll-back costs (the month-end balances after it).
const ledgers::Period SecondYear({2025, 1, 1}, {2025, 12, 31});
// Months early and late in the set, and a month's span across two months (its partial
// months read from the lines): what is after them is read as two rows per goods and
// warehouse however many months follow, so the early month costs what the late one does.
const ledgers::Period EarlyMonth({2024, 2, 1}, {2024, 2, 29});
const ledgers::Period MidMonth({2024, 2, 15}, {2024, 3, 14});
const ledgers::Period LateMonth({2025, 11, 1}, {2025, 11, 30});

struct Set
{
    QString name;
    std::unique_ptr<db::Connection> conn;
    QString warehouse;  // the warehouse with most stock rows moved
};

std::vector<std::unique_ptr<Set>> &sets()
{
    static std::vector<std::unique_ptr<Set>> s;
    return s;
}

void movements(benchmark::State &state, Set *s, bool oneWarehouse,
               const ledgers::Period &period = Year)
{
    const QString warehouse = oneWarehouse ? s->warehouse : QString();
    for (auto _ : state) {
        auto r = statistics::readStockMovementStatistics(*s->conn, period, warehouse);
        bench::tableIntoGrid(state, std::move(r.table));
    }
}

// The raw read of the whole result of 商品进销存统计 over a period, as plain statements
// would give it: every listed goods' master row in code order, today's stock per goods,
// the period's partial months from the lines (each line table once, joined to its
// headers of the table's own types), its whole months from the movement summary, and
// what moved after it from the month-end balances of the month before the first whole
// month after it and of all months, paired per goods and warehouse. Summed per goods
// item in a hash map (quantity and amount), with nothing of the program around it.
size_t limitWindow(db::Connection &conn, const ledgers::Period &period)
{
    struct Goods
    {
        std::array<QByteArray, 7> texts;
        double kcje = 0, stock = 0, sl = 0, je = 0;
    };
    std::vector<Goods> goods;
    QHash<QByteArray, int> byCode;
    const auto find = [&](const db::RowStream &rows, int column) -> Goods * {
        const auto it = byCode.constFind(
            QByteArray::fromRawData(rows.text(column), rows.textSize(column)));
        return it == byCode.constEnd() ? nullptr : &goods[size_t(it.value())];
    };
    {
        db::RowStream rows(conn, QStringLiteral("SELECT spbm, spmc, spgg, spxh, spcd, sptm, fl, "
                                                "kcje FROM spbm WHERE zz = 0 ORDER BY spbm"));
        while (rows.next()) {
            Goods g;
            for (int c = 0; c < 7; ++c)
                g.texts[size_t(c)] = QByteArray(rows.text(c), rows.textSize(c));
            g.kcje = rows.toDouble(7);
            byCode.insert(g.texts[0], int(goods.size()));
            goods.push_back(std::move(g));
        }
    }
    {
        db::RowStream rows(conn, QStringLiteral("SELECT spbm, sl FROM sptz"));
        while (rows.next()) {
            if (Goods *g = find(rows, 0))
                g->stock += rows.toDouble(1);
        }
    }
    const auto monthOf = [](const QDate &d) { return d.year() * 100 + d.month(); };
    const QDate after = period.end().addDays(1);
    const QDate later = ledgers::wholeMonthsFrom(after);
    const QByteArray afterText = after.toString(Qt::ISODate).toLatin1();
    QDate from = ledgers::wholeMonthsFrom(period.start());
    QDate to(after.year(), after.month(), 1);
    if (from >= to)
        from = to = later;
    for (const auto &[lineFrom, lineTo] :
         {std::make_pair(period.start(), from), std::make_pair(to, later)}) {
        if (!(lineFrom < lineTo))
            continue;
        bench::readMovementLines(conn, lineFrom, lineTo, [&](const db::RowStream &rows) {
            Goods *g = find(rows, 0);
            if (!g)
                return;
            // After the end: rolled back from today's stock, else within the period.
            const bool afterEnd = qstrncmp(rows.text(3), afterText.constData(), 10) >= 0;
            (afterEnd ? g->stock : g->sl) += rows.toDouble(1) * (afterEnd ? -1 : 1);
            (afterEnd ? g->kcje : g->je) += rows.toDouble(2) * (afterEnd ? -1 : 1);
        });
    }
    if (from < to) {
        db::RowStream rows(conn,
                           QStringLiteral("SELECT spbm, sl, je FROM kcydhz WHERE ny >= ? AND ny < ?"),
                           {monthOf(from), monthOf(to)});
        while (rows.next()) {
            if (Goods *g = find(rows, 0)) {
                g->sl += rows.toDouble(1);
                g->je += rows.toDouble(2);
            }
        }
    }
    {
        const int before = monthOf(later.addMonths(-1));
        struct Pair
        {
            int goods = -1;
            double sl = 0, je = 0;
            bool month = false;
        };
        QHash<QByteArray, Pair> pairs;
        db::RowStream rows(conn,
                           QStringLiteral("SELECT spbm, ckbm, ny, sl, je FROM kcymjc "
                                          "WHERE ny = ? OR ny = 999999"),
                           {before});
        while (rows.next()) {
            QByteArray key(rows.text(0), rows.textSize(0));
            key.append('\0').append(rows.text(1), rows.textSize(1));
            Pair &p = pairs[key];
            const bool month = rows.toInt64(2) == before;
            const double sign = month ? -1 : 1;
            p.sl += sign * rows.toDouble(3);
            p.je += sign * rows.toDouble(4);
            p.month = p.month || month;
            if (!month) {
                const auto it = byCode.constFind(
                    QByteArray::fromRawData(rows.text(0), rows.textSize(0)));
                p.goods = it == byCode.constEnd() ? -1 : it.value();
            }
        }
        for (const Pair &p : pairs) {
            if (p.goods >= 0 && p.month) {
                goods[size_t(p.goods)].stock -= p.sl;
                goods[size_t(p.goods)].kcje -= p.je;
            }
        }
    }
    double check = 0;
    for (const Goods &g : goods)
        check += g.stock - g.sl + g.kcje - g.je;
    benchmark::DoNotOptimize(check);
    return goods.size();
}

// The movements as two grouped statements per kind (46) and one pass over sptz, each
// result row found in the goods rows by its code, as the window was first described.
QString amountOf(const ledgers::StockMovementKind &k, const db::Dialect &d)
{
    switch (k.statisticsAmount) {
    case ledgers::LineAmount::Je:
        return QStringLiteral("a.je");
    case ledgers::LineAmount::Zkje:
        return QStringLiteral("a.zkje");
    case ledgers::LineAmount::QuantityTimesPrice:
        return d.round(QStringLiteral("a.sl * a.") + k.priceColumn, 2);
    case ledgers::LineAmount::QuantityTimesCost:
        return d.round(QStringLiteral("a.sl * a.cbjj"), 2);
    }
    return {};
}

void movementsByKind(benchmark::State &state, Set *s, bool oneWarehouse)
{
    db::Connection &c = *s->conn;
    const auto &kinds = ledgers::stockMovementKinds();
    const QString warehouse = oneWarehouse ? s->warehouse : QString();
    int statements = 0;
    for (auto _ : state) {
        statements = 0;
        ledgers::StatisticsTable t({QStringLiteral("spbm"), QStringLiteral("spmc")});
        const int kcsl = t.addMeasure(QStringLiteral("kcsl"), 6);
        std::vector<int> sl, je;
        for (const auto &k : kinds) {
            sl.push_back(t.addMeasure(k.key, 6));
            je.push_back(t.addMeasure(k.key + QStringLiteral("je"), 2));
        }
        const int later = t.addMeasure(QStringLiteral("rkck0"), 6);
        const int laterJe = t.addMeasure(QStringLiteral("rkckje0"), 2);
        t.loadRows(c, QStringLiteral("SELECT spbm, spmc FROM spbm WHERE zz = 0 ORDER BY spbm"));
        {
            db::Rows q = c.exec(QStringLiteral("SELECT spbm, ckbm, sl FROM sptz"));
            while (q.next()) {
                if (warehouse.isEmpty() || q.value(1).toString() == warehouse)
                    t.add(q.value(0).toString(), kcsl, q.value(2).toDouble());
            }
        }
        for (size_t i = 0; i < kinds.size(); ++i) {
            const auto &k = kinds[i];
            for (bool within : {true, false}) {
                QString sql = QStringLiteral("SELECT a.spbm, SUM(a.sl), SUM(%1) FROM %2 a "
                                             "JOIN prindx b ON b.id = a.id WHERE ")
                                  .arg(amountOf(k, c.dialect()), k.lineTable);
                QVariantList values;
                if (within) {
                    sql += Year.within(QStringLiteral("b.rq"));
                    values = Year.withinValues();
                } else {
                    sql += Year.afterEnd(QStringLiteral("b.rq"));
                    values = Year.afterEndValues();
                }
                if (!warehouse.isEmpty()) {
                    sql += QStringLiteral(" AND b.") + k.warehouseColumn + QStringLiteral(" = ?");
                    values << warehouse;
                }
                if (!k.rkckbz.isEmpty()) {
                    sql += QStringLiteral(" AND a.rkckbz = ?");
                    values << k.rkckbz;
                }
                sql += QStringLiteral(" GROUP BY a.spbm");
                db::Rows q = c.exec(sql, values);
                ++statements;
                while (q.next()) {
                    const QString spbm = q.value(0).toString();
                    if (within) {
                        t.add(spbm, sl[i], q.value(1).toDouble());
                        t.add(spbm, je[i], q.value(2).toDouble());
                    } else {
                        t.add(spbm, later, k.sign() * q.value(1).toDouble());
                        t.add(spbm, laterJe, k.sign() * q.value(2).toDouble());
                    }
                }
            }
        }
        t.finish();
        bench::tableIntoGrid(state, std::move(t));
    }
    state.counters["statements"] = double(statements);
}

// The movement sums alone, grouped by the database or added up over a forward read.
void movementSums(benchmark::State &state, Set *s, ledgers::GroupStrategy strategy)
{
    for (auto _ : state) {
        statistics::StockMovementSums sums;
        sums.read(*s->conn, Year.start(), Year.end(), {}, strategy);
        state.counters["goods"] = double(sums.goods().size());
    }
}

void tradeStock(benchmark::State &state, Set *s, const ledgers::Period &period = Year)
{
    for (auto _ : state) {
        auto r = statistics::readTradeStockStatistics(*s->conn, period, {},
                                                      statistics::GoodsScope::AllGoods);
        bench::tableIntoGrid(state, std::move(r.table));
    }
}

void sellers(benchmark::State &state, Set *s, const ledgers::Period &period = Year)
{
    for (auto _ : state) {
        auto r = statistics::readSellerStatistics(*s->conn, period, {});
        statistics::applySellerBase(r.table, statistics::SellerBase::Closing);
        bench::tableIntoGrid(state, std::move(r.table));
    }
}

void salesDistribution(benchmark::State &state, Set *s)
{
    for (auto _ : state) {
        auto r = statistics::readSalesDistribution(*s->conn, Year);
        bench::tableIntoGrid(state, std::move(r.table));
    }
}

void stockDistribution(benchmark::State &state, Set *s)
{
    for (auto _ : state) {
        auto r = statistics::readStockDistribution(*s->conn);
        bench::tableIntoGrid(state, std::move(r.table));
    }
}

// The window as 期间 runs it again: the year handed over as a period, all warehouses.
void movementsWindow(benchmark::State &state, Set *s)
{
    bench::setLedgerParameters(Year, {});
    core::shared().PeriodHandOff = true;
    statistics::forms::Tqnjxctj window(*s->conn);
    bench::runWindow(state, window);
}

// 商品进销存统计 showing statistics read before: what the window adds to the read.
class ShownAgain : public statistics::forms::Tqnjxctj
{
public:
    ShownAgain(db::Connection &conn, statistics::StockMovementStatistics stats)
        : Tqnjxctj(conn)
        , m_stats(std::move(stats))
    {}

protected:
    void loadRows() override
    {
        setRows(std::make_unique<ledgers::forms::StatisticsRows>(m_stats.table));
    }

private:
    statistics::StockMovementStatistics m_stats;
};

void movementsShown(benchmark::State &state, Set *s)
{
    ShownAgain window(*s->conn, statistics::readStockMovementStatistics(*s->conn, Year, {}));
    bench::runWindow(state, window);
}

void registerSet(std::unique_ptr<Set> set)
{
    Set *s = set.get();
    db::Rows q = s->conn->exec(
        QStringLiteral("SELECT ckbm, count(*) FROM sptz GROUP BY ckbm ORDER BY 2 DESC, 1"));
    if (q.next())
        s->warehouse = q.value(0).toString();
    std::printf("%s: one warehouse %s\n", qPrintable(s->name), qPrintable(s->warehouse));
    auto add = [&](const std::string &what, auto fn) { bench::addTimed(what, s->name, 2, fn); };
    // Each period's statistic and the raw read of its whole result run side by side, so that
    // the two meet the same load.
    add("Tqnjxctj/all", [s](benchmark::State &st) { movements(st, s, false); });
    add("limit/window/year", [s](benchmark::State &st) {
        bench::runLimit(st, [s] { return limitWindow(*s->conn, Year); });
    });
    add("limit/movements", [s](benchmark::State &st) {
        bench::runLimit(st, [s] { return bench::limitMovements(*s->conn); });
    });
    add("Tqnjxctj/all/window", [s](benchmark::State &st) { movementsWindow(st, s); });
    add("Tqnjxctj/all/window/grid_only", [s](benchmark::State &st) { movementsShown(st, s); });
    add("Tqnjxctj/warehouse", [s](benchmark::State &st) { movements(st, s, true); });
    add("Tqnjxctj/46statements/all", [s](benchmark::State &st) { movementsByKind(st, s, false); });
    add("Tqnjxctj/46statements/warehouse",
        [s](benchmark::State &st) { movementsByKind(st, s, true); });
    add("sums/database",
        [s](benchmark::State &st) { movementSums(st, s, ledgers::GroupStrategy::Database); });
    add("sums/logic",
        [s](benchmark::State &st) { movementSums(st, s, ledgers::GroupStrategy::Logic); });
    add("Tjxctj", [s](benchmark::State &st) { tradeStock(st, s); });
    add("Tcxzxsp", [s](benchmark::State &st) { sellers(st, s); });
    add("Tqnjxctj/all/second_year",
        [s](benchmark::State &st) { movements(st, s, false, SecondYear); });
    add("Tjxctj/second_year", [s](benchmark::State &st) { tradeStock(st, s, SecondYear); });
    add("Tcxzxsp/second_year", [s](benchmark::State &st) { sellers(st, s, SecondYear); });
    const std::pair<const char *, const ledgers::Period *> months[] = {
        {"early_month", &EarlyMonth}, {"mid_month", &MidMonth}, {"late_month", &LateMonth}};
    for (const auto &[name, period] : months) {
        const std::string tail = std::string("/") + name;
        const ledgers::Period *p = period;
        add("Tqnjxctj/all" + tail, [s, p](benchmark::State &st) { movements(st, s, false, *p); });
        add("limit/window" + tail, [s, p](benchmark::State &st) {
            bench::runLimit(st, [s, p] { return limitWindow(*s->conn, *p); });
        });
        add("Tqnjxctj/warehouse" + tail,
            [s, p](benchmark::State &st) { movements(st, s, true, *p); });
        add("Tjxctj" + tail, [s, p](benchmark::State &st) { tradeStock(st, s, *p); });
        add("Tcxzxsp" + tail, [s, p](benchmark::State &st) { sellers(st, s, *p); });
        add("limit/periodMovements" + tail, [s, p](benchmark::State &st) {
            bench::runLimit(st, [s, p] { return bench::limitPeriodMovements(*s->conn, *p); });
        });
    }
    add("limit/periodMovements/year", [s](benchmark::State &st) {
        bench::runLimit(st, [s] { return bench::limitPeriodMovements(*s->conn, Year); });
    });
    const std::pair<const char *, const ledgers::Period *> rollBacks[] = {
        {"year", &Year},
        {"early_month", &EarlyMonth},
        {"mid_month", &MidMonth},
        {"late_month", &LateMonth}};
    for (const auto &[name, period] : rollBacks) {
        const ledgers::Period *p = period;
        add(std::string("limit/later/summary/") + name, [s, p](benchmark::State &st) {
            bench::runLimit(st, [s, p] { return bench::limitLaterFromSummary(*s->conn, *p); });
        });
        add(std::string("limit/later/balances/") + name, [s, p](benchmark::State &st) {
            bench::runLimit(st, [s, p] { return bench::limitLaterFromBalances(*s->conn, *p); });
        });
    }
    add("Tspxsckfb", [s](benchmark::State &st) { salesDistribution(st, s); });
    add("Tspckfb", [s](benchmark::State &st) { stockDistribution(st, s); });
    sets().push_back(std::move(set));
}

} // namespace

int main(int argc, char **argv)
{
    bench::useOffscreenUnlessSet();
    QApplication app(argc, argv);
    bench::registerGeneratedSets<Set>(registerSet);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
