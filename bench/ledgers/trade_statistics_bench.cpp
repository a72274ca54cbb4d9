// The purchase and sales statistics windows' reads on a generated shop of two years
// (tests/generator), the first year as the period, each into the grid model:
//  - Tdwjhtj sales per goods item over the five sales line tables, the way the window reads
//    them, and beside it the ways of reading the trade measures: each table on its own or
//    all in one statement, narrowed by the period's ids or not, grouped by the database or
//    by the logic;
//  - Txsphtj per goods item (with cost and profit), as the window reads it (in parts at once
//    on an SQLite file) and by one reader, Tfldqtj per category with the roll-up,
//    Tdwjhddtj sales orders per goods item;
//  - Tjhxsmx over the year for the goods item with most sales lines and for the median one
//    (the row count is reported).
// The sets: JXC_BENCH_SQLITE=<file> and/or JXC_BENCH_PG=<database> on the server named by
// JXC_PG_HOST, JXC_PG_PORT, JXC_PG_USER and JXC_PG_PASSWORD (see bench/ledger_bench.cpp).
#include "db/connection.h"
#include "generated_sets.h"
#include "limit_reads.h"
#include "ledgers/grouped_read.h"
#include "statistics/category_sales.h"
#include "statistics/order_statistics.h"
#include "statistics/trade_details.h"
#include "statistics/trade_statistics.h"
#include "ui/grid_model.h"
#include "window_path.h"

#include <QCoreApplication>
#include <QSqlQuery>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

const ledgers::Period Year({2024, 1, 1}, {2024, 12, 31});

struct Set
{
    QString name;
    std::unique_ptr<db::Connection> conn;
    QString busiestGoods;
    QString medianGoods;
};

std::vector<std::unique_ptr<Set>> &sets()
{
    static std::vector<std::unique_ptr<Set>> s;
    return s;
}

void tradeStatistics(benchmark::State &state, Set *s)
{
    for (auto _ : state) {
        auto r = statistics::TradeStatistics::read(*s->conn, statistics::Dimension::Goods,
                                                   statistics::TradeKind::Sales, Year, {});
        bench::tableIntoGrid(state, std::move(r.table));
    }
}

// The trade measures per goods item alone, read one way.
void measures(benchmark::State &state, Set *s, bool oneStatement, bool narrowById,
              ledgers::GroupStrategy strategy, bool withCost)
{
    statistics::TradeScope scope;
    scope.key = statistics::keyExpression(statistics::Dimension::Goods);
    scope.period = Year;
    scope.oneStatement = oneStatement;
    scope.narrowById = narrowById;
    scope.withCost = withCost;
    for (auto _ : state) {
        const auto t = statistics::readTradeMeasures(*s->conn, scope, strategy);
        state.counters["keys"] = double(t.size());
    }
}

// Read as the window reads it, or by one reader: inside a write transaction every statement
// runs on the caller's connection (on SQLite what every read did before the reads in parts).
void salesRanking(benchmark::State &state, Set *s, bool oneReader)
{
    for (auto _ : state) {
        std::optional<db::Transaction> one;
        if (oneReader)
            one.emplace(*s->conn);
        auto r = statistics::SalesRanking::read(*s->conn, statistics::Dimension::Goods, Year, {});
        bench::tableIntoGrid(state, std::move(r.table));
    }
}

void categorySales(benchmark::State &state, Set *s)
{
    for (auto _ : state) {
        auto r = statistics::CategorySales::read(
            *s->conn, statistics::CategorySalesKind::Category, Year, {});
        bench::tableIntoGrid(state, std::move(r.groups.table));
    }
}

void orderStatistics(benchmark::State &state, Set *s)
{
    for (auto _ : state) {
        auto r = statistics::OrderStatistics::read(*s->conn, statistics::Dimension::Goods,
                                                   statistics::TradeKind::Sales, Year, {});
        bench::tableIntoGrid(state, std::move(r.table));
    }
}

void tradeDetails(benchmark::State &state, Set *s, const QString &goods)
{
    ledgers::DocumentFilter f;
    f.goods = goods;
    for (auto _ : state) {
        std::vector<ui::GridModel::Row> rows;
        for (const statistics::TradeDetailRow &r :
             statistics::readTradeDetails(*s->conn, 2, Year, f)) {
            rows.push_back({r.rq, r.djbh, r.djlx, r.zy, r.rksl, r.cksl, r.jg, r.dwmc, r.id,
                            int(r.hcbz)});
        }
        ui::GridModel model;
        model.setData({QStringLiteral("rq"), QStringLiteral("djbh"), QStringLiteral("djlx"),
                       QStringLiteral("zy"), QStringLiteral("rksl"), QStringLiteral("cksl"),
                       QStringLiteral("jg"), QStringLiteral("dwmc"), QStringLiteral("id"),
                       QStringLiteral("hcbz")},
                      std::move(rows));
        state.counters["rows"] = double(model.rowCount());
    }
}

// The goods items with most sales lines in the year and the one in the middle.
void prepare(Set &s)
{
    db::Rows q = s.conn->exec(
        QStringLiteral("SELECT a.spbm, count(*) FROM xsd a JOIN prindx b ON b.id = a.id "
                       "WHERE b.rq >= ? AND b.rq < ? GROUP BY a.spbm ORDER BY 2 DESC, 1"),
        Year.withinValues());
    QStringList goods;
    while (q.next())
        goods << q.value(0).toString();
    if (!goods.isEmpty()) {
        s.busiestGoods = goods.first();
        s.medianGoods = goods.at(goods.size() / 2);
    }
    std::printf("%s: busiest goods %s, median goods %s\n", qPrintable(s.name),
                qPrintable(s.busiestGoods), qPrintable(s.medianGoods));
}

void registerSet(std::unique_ptr<Set> set)
{
    Set *s = set.get();
    prepare(*s);
    auto add = [&](const std::string &what, auto fn) { bench::addTimed(what, s->name, 2, fn); };
    add("Tdwjhtj/goods/sales", [s](benchmark::State &st) { tradeStatistics(st, s); });
    using G = ledgers::GroupStrategy;
    for (const G g : {G::Database, G::Logic}) {
        const std::string gs = g == G::Database ? "database" : "logic";
        for (const int o : {0, 1, 2, 3}) {
            const bool one = o & 2, narrow = o & 1;
            const std::string name = std::string("measures/") + gs
                                     + (one ? "/oneStatement" : "/perTable")
                                     + (narrow ? "/byId" : "/byDate");
            add(name, [s, one, narrow, g](benchmark::State &st) {
                measures(st, s, one, narrow, g, false);
            });
        }
    }
    add("measures/preferred/perTable/byDate/cost", [s](benchmark::State &st) {
        measures(st, s, false, false, ledgers::preferredStrategy(*s->conn), true);
    });
    add("Txsphtj/goods", [s](benchmark::State &st) { salesRanking(st, s, false); });
    add("Txsphtj/goods/oneReader", [s](benchmark::State &st) { salesRanking(st, s, true); });
    add("limit/salesLines", [s](benchmark::State &st) {
        bench::runLimit(st, [s] { return bench::limitSalesLines(*s->conn, Year); });
    });
    add("Tfldqtj/category", [s](benchmark::State &st) { categorySales(st, s); });
    add("Tdwjhddtj/goods/sales", [s](benchmark::State &st) { orderStatistics(st, s); });
    add("Tjhxsmx/busiest", [s](benchmark::State &st) { tradeDetails(st, s, s->busiestGoods); });
    add("Tjhxsmx/median", [s](benchmark::State &st) { tradeDetails(st, s, s->medianGoods); });
    sets().push_back(std::move(set));
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    bench::registerGeneratedSets<Set>(registerSet);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
