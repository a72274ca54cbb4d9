// The goods statistics of the sales and of one document type on a generated shop of two
// years (tests/generator), the first year as the period, each with its grid model filled:
//  - 销售折扣统计 (Txszktj): the sales measures of every goods item;
//  - 全年销售统计 (Tlyxstj): quantity and amount per goods item and month (26 measures),
//    grouped by the database and added up in the logic (in parts at once on an SQLite file,
//    and by one reader);
//  - the statistics of one type (Tjhxsdjtj 1…6, Tjjjcdjtj 1…4, Tlldjtj 1…5, Tykdjtj 1…2,
//    Ttjdjtj), each over the year;
//  - the documents of one type (Tmldjcx) for the year and for one month of the sales.
// The sets: JXC_BENCH_SQLITE=<file> and/or JXC_BENCH_PG=<database> on the server named by
// JXC_PG_HOST, JXC_PG_PORT, JXC_PG_USER and JXC_PG_PASSWORD. Without either nothing is
// measured.
#include "db/connection.h"
#include "generated_sets.h"
#include "limit_reads.h"
#include "ledgers/period.h"
#include "statistics/goods_sales_statistics.h"
#include "statistics/type_documents.h"
#include "statistics/type_statistics.h"
#include "ui/grid_model.h"
#include "window_path.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

const ledgers::Period Year({2024, 1, 1}, {2024, 12, 31});
const ledgers::Period March({2024, 3, 1}, {2024, 3, 31});

struct Set
{
    QString name;
    std::unique_ptr<db::Connection> conn;
};

std::vector<std::unique_ptr<Set>> &sets()
{
    static std::vector<std::unique_ptr<Set>> s;
    return s;
}

void discount(benchmark::State &state, Set *s)
{
    for (auto _ : state)
        bench::tableIntoGrid(state,
                             statistics::SalesDiscountStatistics::read(*s->conn, Year, {}).table);
}

// By one reader: inside a write transaction every statement runs on the caller's
// connection (on SQLite what the logic's reading did before the reads in parts).
void months(benchmark::State &state, Set *s, ledgers::GroupStrategy strategy,
            bool oneReader = false)
{
    for (auto _ : state) {
        std::optional<db::Transaction> one;
        if (oneReader)
            one.emplace(*s->conn);
        bench::tableIntoGrid(state,
                 statistics::MonthlySalesStatistics::read(*s->conn, 2024, {}, strategy).table);
    }
}

void oneType(benchmark::State &state, Set *s, statistics::TypeFamily family, int mode)
{
    const auto kind = statistics::typeStatisticsKind(family, mode);
    for (auto _ : state)
        bench::tableIntoGrid(state,
                             statistics::TypeStatistics::read(*s->conn, *kind, Year, {}).table);
}

void typeDocuments(benchmark::State &state, Set *s, const ledgers::Period &period)
{
    for (auto _ : state) {
        std::vector<ui::GridModel::Row> rows;
        for (statistics::TypeDocumentRow &r :
             statistics::readTypeDocuments(*s->conn, {period, 4, {}})) {
            rows.push_back({r.rq, r.djbh, r.djlx, r.dwmc, r.zy, r.je, r.jsrxm, r.bmmc, r.zdr,
                            r.id, r.dwbm, r.jsr, r.bmbm, r.ckbm, int(r.hcd), int(r.hcbz)});
        }
        ui::GridModel model;
        model.setData({"rq", "djbh", "djlx", "dwmc", "zy", "je", "jsrxm", "bmmc", "zdr", "id",
                       "dwbm", "jsr", "bmbm", "ckbm", "hcd", "hcbz"},
                      std::move(rows));
        state.counters["rows"] = double(model.rowCount());
    }
}

void registerSet(std::unique_ptr<Set> set)
{
    Set *s = set.get();
    auto add = [&](const std::string &what, auto fn) { bench::addTimed(what, s->name, 1, fn); };
    add("Txszktj", [s](benchmark::State &st) { discount(st, s); });
    add("limit/salesLines", [s](benchmark::State &st) {
        bench::runLimit(st, [s] { return bench::limitSalesLines(*s->conn, Year); });
    });
    // Grouped by the database (in pieces at once on a server) or added up in the logic: the
    // window takes the logic on SQLite and the database on a server.
    add("Tlyxstj/database",
        [s](benchmark::State &st) { months(st, s, ledgers::GroupStrategy::Database); });
    add("Tlyxstj/logic",
        [s](benchmark::State &st) { months(st, s, ledgers::GroupStrategy::Logic); });
    add("Tlyxstj/logic/oneReader",
        [s](benchmark::State &st) { months(st, s, ledgers::GroupStrategy::Logic, true); });
    using F = statistics::TypeFamily;
    const struct
    {
        const char *window;
        F family;
        int modes;
    } members[] = {{"Tjhxsdjtj", F::Trade, 6}, {"Tjjjcdjtj", F::Loans, 4},
                   {"Tlldjtj", F::Stock, 5},   {"Tykdjtj", F::Transfers, 2},
                   {"Ttjdjtj", F::CostAdjustments, 1}};
    for (const auto &m : members) {
        for (int mode = 1; mode <= m.modes; ++mode) {
            const F family = m.family;
            add(std::string(m.window) + "/" + std::to_string(mode),
                [s, family, mode](benchmark::State &st) { oneType(st, s, family, mode); });
        }
    }
    add("Tmldjcx/year", [s](benchmark::State &st) { typeDocuments(st, s, Year); });
    add("Tmldjcx/month", [s](benchmark::State &st) { typeDocuments(st, s, March); });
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
