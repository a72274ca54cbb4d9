// The reads of the performance, receivable, daily report, consignment and order windows on a
// generated shop of two years (tests/generator), the period being the first year, each put
// into a grid model as its window shows it:
//  - Tdwhktj and Tjsrhktj (all amounts): the grouped reads per partner and per handler, beside
//    the raw read of the year's sales lines (limit/salesLines, see limit_reads.h);
//  - Tjsrysk: the net receivable per handler; Tsfkrb: the daily report of the sales kind;
//  - Twtfx: the consignment analysis of every consignee, rolled back from today; Twtkh;
//  - the details for one partner, handler or consignee of median activity: Tdwhkmxz,
//    Tjsrhkmxz, Tjsrysmxz, Twtkhmxz;
//  - Tddcx: a year of sales orders with partner and handler names.
// The sets: JXC_BENCH_SQLITE=<file> and/or JXC_BENCH_PG=<database> on the server named by
// JXC_PG_HOST, JXC_PG_PORT, JXC_PG_USER and JXC_PG_PASSWORD (see bench/ledger_bench.cpp).
#include "db/connection.h"
#include "generated_sets.h"
#include "limit_reads.h"
#include "ledgers/consignment.h"
#include "ledgers/order_query.h"
#include "ledgers/performance.h"
#include "ui/grid_model.h"
#include "window_path.h"

#include <QCoreApplication>
#include <QSqlQuery>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

// The reporting period for every read in this file, 1 January to 31 December 2024.
const ledgers::Period Year({2024, 1, 1}, {2024, 12, 31});

// One benchmarked database, together with the median partner, handler and consignee chosen by
// prepare. Benchmark lambdas keep a raw pointer to it.
struct Set
{
    QString name;
    std::unique_ptr<db::Connection> conn;
    QString partner, handler, consignee;
    // Document counts, only printed. They stay 0 when median finds no rows.
    int partnerDocs = 0, handlerDocs = 0, consigneeDocs = 0;
};

// The static vector keeps each Set at a fixed address for as long as the process runs, which is
// needed because the registered lambdas point into it.
std::vector<std::unique_ptr<Set>> &sets()
{
    static std::vector<std::unique_ptr<Set>> s;
    return s;
}

// The code of median activity in a grouped count.
QString median(db::Connection &conn, const QString &sql, int &count)
{
    // Each pair is stored as (count, code), so the sort orders by count with ties broken by code.
    std::vector<std::pair<int, QString>> counts;
    db::Rows q = conn.exec(sql);
    while (q.next())
        counts.push_back({q.value(1).toInt(), q.value(0).toString()});
    std::sort(counts.begin(), counts.end());
    // When the query returns no rows, an empty code is returned and count is left untouched.
    if (counts.empty())
        return {};
    // Example: counts 2, 4, 7, 9, 15 give size 5 and index 2, so the code with 7 documents is
    // chosen. With an even size the upper middle is taken.
    count = counts.at(counts.size() / 2).first;
    return counts.at(counts.size() / 2).second;
}

void prepare(Set &s)
{
    db::Connection &c = *s.conn;
    // Only documents of these types with a non-zero sfje and a partner are counted.
    s.partner = median(c, QStringLiteral("SELECT dwbm, count(*) FROM prindx WHERE djlx IN "
                                         "(4,5,6,7,8,29) AND sfje <> 0 AND dwbm IS NOT NULL "
                                         "GROUP BY dwbm"),
                       s.partnerDocs);
    // Every document that has a handler counts toward that handler.
    s.handler = median(c, QStringLiteral("SELECT jsr, count(*) FROM prindx WHERE jsr IS NOT NULL "
                                         "GROUP BY jsr"),
                       s.handlerDocs);
    // Consignees are counted over document types 28 to 31.
    s.consignee = median(c, QStringLiteral("SELECT dwbm, count(*) FROM prindx WHERE djlx IN "
                                           "(28,29,30,31) GROUP BY dwbm"),
                         s.consigneeDocs);
    // Printed once per set, before timing starts, so the results can be read against their inputs.
    std::printf("%s: partner %s (%d money documents), handler %s (%d documents), consignee %s "
                "(%d documents)\n",
                qPrintable(s.name), qPrintable(s.partner), s.partnerDocs, qPrintable(s.handler),
                s.handlerDocs, qPrintable(s.consignee), s.consigneeDocs);
}

// strategy chooses whether the lines are summed in the logic or grouped by the server. Each
// iteration reads the table and hands it to tableIntoGrid.
void performance(benchmark::State &state, Set *s, ledgers::PerformanceBy by,
                 ledgers::GroupStrategy strategy)
{
    for (auto _ : state)
        bench::tableIntoGrid(state,
                             ledgers::readPerformance(*s->conn, by, Year, strategy).table);
}

void receivables(benchmark::State &state, Set *s)
{
    for (auto _ : state)
        bench::tableIntoGrid(state, ledgers::readReceivableCreated(*s->conn, Year).table);
}

// Only the Sales kind of the daily report is timed.
void dailyReport(benchmark::State &state, Set *s)
{
    for (auto _ : state)
        bench::tableIntoGrid(state,
                  ledgers::readDailyReport(*s->conn, ledgers::DailyReportKind::Sales, Year).table);
}

// The consignment analysis takes a default-constructed second argument.
void analysis(benchmark::State &state, Set *s)
{
    for (auto _ : state)
        bench::tableIntoGrid(state, ledgers::readConsignmentAnalysis(*s->conn, {}, Year).table);
}

// The "rows" counter is set inside the loop, so each iteration overwrites it with its own count.
void consignees(benchmark::State &state, Set *s)
{
    for (auto _ : state) {
        std::vector<ui::GridModel::Row> grid;
        for (const ledgers::Consignee &c : ledgers::readConsignees(*s->conn))
            grid.push_back({c.dwbm, c.dwmc, c.dxje, c.cbje, c.dh, c.lxr});
        ui::GridModel model;
        model.setData({"dwbm", "dwmc", "dxje", "cbje", "dh", "lxr"}, std::move(grid));
        state.counters["rows"] = double(model.rowCount());
    }
}

// person says whether who is a partner code or a handler code. Both detail windows share this
// path.
void collections(benchmark::State &state, Set *s, ledgers::CollectionPerson person,
                 const QString &who)
{
    for (auto _ : state) {
        std::vector<ui::GridModel::Row> grid;
        // Each row is ten values in the order of the ten column names passed to setData below.
        for (const ledgers::CollectionRow &r : ledgers::readCollections(*s->conn, person, who, Year))
            grid.push_back({r.rq, r.djbh, r.djlx, r.zy, r.je, r.dwmc, r.mc, r.id, int(r.hcbz), r.sfje});
        ui::GridModel model;
        model.setData({"rq", "djbh", "djlx", "zy", "je", "dwmc", "mc", "id", "hcbz", "sfje"},
                      std::move(grid));
        state.counters["rows"] = double(model.rowCount());
    }
}

// The receivable detail is read for the median handler.
void receivableDetail(benchmark::State &state, Set *s)
{
    for (auto _ : state) {
        std::vector<ui::GridModel::Row> grid;
        for (const ledgers::ReceivableRow &r : ledgers::readReceivableDetail(*s->conn, s->handler, Year))
            grid.push_back({r.rq, r.djbh, r.djlx, r.zy, r.zjje, r.jsje, r.dwmc, r.id, int(r.hcbz),
                            r.je, r.sfje});
        ui::GridModel model;
        model.setData({"rq", "djbh", "djlx", "zy", "zjje", "jsje", "dwmc", "id", "hcbz", "je",
                       "sfje"},
                      std::move(grid));
        state.counters["rows"] = double(model.rowCount());
    }
}

void settlementLedger(benchmark::State &state, Set *s)
{
    for (auto _ : state) {
        // A new ledger is loaded for the median consignee in every iteration, so the load is timed
        // each time.
        ledgers::ConsignmentLedger l;
        l.load(*s->conn, s->consignee, Year);
        std::vector<ui::GridModel::Row> grid;
        for (const ledgers::ConsignmentLedger::Row &r : l.rows())
            grid.push_back({r.rq, r.djbh, r.djlx, r.zy, r.zjje, r.jsje, r.ye, r.id, int(r.hcbz), r.je});
        ui::GridModel model;
        model.setData({"rq", "djbh", "djlx", "zy", "zjje", "jsje", "ye", "id", "hcbz", "je"},
                      std::move(grid));
        state.counters["rows"] = double(model.rowCount());
    }
}

void orders(benchmark::State &state, Set *s)
{
    // The criteria are built once, before the loop, so building them is not timed. The date range
    // is taken from Year.
    ledgers::OrderCriteria c;
    c.orderType = 2;
    c.from = Year.start();
    c.to = Year.end();
    for (auto _ : state) {
        std::vector<ui::GridModel::Row> grid;
        for (const ledgers::OrderRow &r : ledgers::readOrders(*s->conn, c))
            grid.push_back({r.rq, r.djbh, r.dwmc, r.ygmc, r.jhrq, r.je, int(r.wcbz), int(r.yzxbz),
                            r.zy, r.zdr, r.id, r.djlx, r.dwbm, r.jsr});
        ui::GridModel model;
        model.setData({"rq", "djbh", "dwmc", "ygmc", "jhrq", "je", "wcbz", "yzxbz", "zy", "zdr",
                       "id", "djlx", "dwbm", "jsr"},
                      std::move(grid));
        state.counters["rows"] = double(model.rowCount());
    }
}

void registerSet(std::unique_ptr<Set> set)
{
    prepare(*set);
    Set *s = set.get();
    // Every benchmark is registered through addTimed. Unless bench::runOnce() is true, it also
    // gets half a second of warm-up before measuring.
    auto add = [&](const std::string &what, auto fn) {
        // The first read of a process meets cold caches and plans: not measured.
        benchmark::internal::Benchmark *b = bench::addTimed(what, s->name, 1, fn);
        if (!bench::runOnce())
            b->MinWarmUpTime(0.5);
    };
    using ledgers::CollectionPerson;
    using ledgers::PerformanceBy;
    // The window's way (lines summed in the logic) and the server's grouping.
    const ledgers::GroupStrategy preferred = ledgers::GroupStrategy::Logic;
    // Used only by the partner variant registered below, which measures the server's grouping
    // beside the preferred logic.
    const ledgers::GroupStrategy other = ledgers::GroupStrategy::Database;
    // preferred and other are captured by value, so each lambda keeps its strategy after
    // registerSet returns.
    add("Tdwhktj/year", [s, preferred](benchmark::State &st) {
        performance(st, s, PerformanceBy::Partner, preferred);
    });
    add("Tjsrhktj/year", [s, preferred](benchmark::State &st) {
        performance(st, s, PerformanceBy::Handler, preferred);
    });
    add("Tdwhktj/year/otherStrategy", [s, other](benchmark::State &st) {
        performance(st, s, PerformanceBy::Partner, other);
    });
    // The raw read of the year's sales lines, timed through runLimit.
    add("limit/salesLines", [s](benchmark::State &st) {
        bench::runLimit(st, [s] { return bench::limitSalesLines(*s->conn, Year); });
    });
    add("Tjsrysk/year", [s](benchmark::State &st) { receivables(st, s); });
    add("Tsfkrb/year", [s](benchmark::State &st) { dailyReport(st, s); });
    add("Twtfx/year", [s](benchmark::State &st) { analysis(st, s); });
    add("Twtkh", [s](benchmark::State &st) { consignees(st, s); });
    // s->partner and s->handler are read when the benchmark runs, after prepare has filled them.
    add("Tdwhkmxz/median", [s](benchmark::State &st) {
        collections(st, s, CollectionPerson::Partner, s->partner);
    });
    add("Tjsrhkmxz/median", [s](benchmark::State &st) {
        collections(st, s, CollectionPerson::Handler, s->handler);
    });
    add("Tjsrysmxz/median", [s](benchmark::State &st) { receivableDetail(st, s); });
    add("Twtkhmxz/median", [s](benchmark::State &st) { settlementLedger(st, s); });
    add("Tddcx/year", [s](benchmark::State &st) { orders(st, s); });
    // Ownership moves into sets() last. The captured pointer s still points to the same Set.
    sets().push_back(std::move(set));
}

} // namespace

// The QCoreApplication exists for the whole run. Sets are registered before Initialize parses the
// flags and the benchmarks run.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    bench::registerGeneratedSets<Set>(registerSet);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
