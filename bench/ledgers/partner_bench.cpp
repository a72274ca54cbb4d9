// The partner windows' reads on a generated shop of two years (tests/generator), the period
// being the first year:
//  - Tysyfmxz: the receivable ledger of the partner of median activity and of the busiest,
//    read, worked back from today's balance and put into the grid model;
//  - Twlfx: the dealings of every active partner over the year, rolled back from today, and
//    its raw limit (limit/partnerDocuments, see limit_reads.h);
//  - Tdjjscx and Tkpcx: the year's documents of their types with partner and handler names;
//  - Tcqys: the overdue sales at the end of the year;
//  - Tyszlfx1: the ageing of every active partner at the end of the year.
// The sets: JXC_BENCH_SQLITE=<file> and/or JXC_BENCH_PG=<database> on the server named by
// JXC_PG_HOST, JXC_PG_PORT, JXC_PG_USER and JXC_PG_PASSWORD (see bench/ledger_bench.cpp).
#include "db/connection.h"
#include "generated_sets.h"
#include "limit_reads.h"
#include "ledgers/partner_analysis.h"
#include "ledgers/partner_ledger.h"
#include "ledgers/receivable_ageing.h"
#include "ui/grid_model.h"

#include <QCoreApplication>
#include <QSqlQuery>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

// The one period every read below takes, from 1 January to 31 December 2024; its end is also the
// as-of date for the overdue and ageing reads.
const ledgers::Period Year({2024, 1, 1}, {2024, 12, 31});

// One benchmarked database. prepare fills the partner fields before any benchmark is registered,
// and the lambdas keep a raw pointer to this object.
struct Set
{
    QString name;
    std::unique_ptr<db::Connection> conn;
    // Partner codes chosen by prepare. Each stays empty when its count query returns no rows, and
    // the ledger is then loaded for an empty code.
    QString medianPartner, busiestPartner, busiestTrade;
    // Document counts of the chosen partners. They are only printed, and stay 0 when nothing was
    // found.
    int medianDocs = 0, busiestDocs = 0, busiestTradeDocs = 0;
    // Codes of the partners whose zz is 0 or null, in code order. The ageing read takes this list
    // as its set of partners.
    QStringList activePartners;
};

// The function-local static keeps every Set alive until the process ends. Benchmarks run long
// after registerSet returns, and they hold raw Set pointers. Because the vector stores unique_ptr,
// growing it never moves a Set.
std::vector<std::unique_ptr<Set>> &sets()
{
    static std::vector<std::unique_ptr<Set>> s;
    return s;
}

// Runs once per set at registration, outside any timing.
void prepare(Set &s)
{
    db::Connection &c = *s.conn;
    // Each pair is stored as (count, code), so sorting orders by count and breaks ties by code,
    // which keeps the choice repeatable between runs.
    std::vector<std::pair<int, QString>> counts;
    db::Rows q = c.exec(QStringLiteral(
        "SELECT dwbm, count(*) FROM prindx WHERE djlx IN (1,2,3,4,5,6,7,8,24,25,26,27,29) "
        "AND dwbm IS NOT NULL GROUP BY dwbm"));
    while (q.next())
        counts.push_back({q.value(1).toInt(), q.value(0).toString()});
    // Example: (3,A), (5,B), (9,C), (12,D) gives size 4 and index 2, so C with 9 is the median and
    // D with 12 the busiest. With an even size the upper middle is taken.
    std::sort(counts.begin(), counts.end());
    if (!counts.empty()) {
        s.medianDocs = counts.at(counts.size() / 2).first;
        s.medianPartner = counts.at(counts.size() / 2).second;
        s.busiestDocs = counts.back().first;
        s.busiestPartner = counts.back().second;
    }
    // The busiest partner is the retail customer, whose paid receipts the running ledger
    // leaves out; the busiest without retail documents shows the most rows.
    db::Rows t = c.exec(QStringLiteral(
        "SELECT dwbm, count(*) FROM prindx WHERE djlx IN (1,2,3,4,5,6,24,25,26,27,29) "
        "AND dwbm IS NOT NULL GROUP BY dwbm ORDER BY 2 DESC, 1"));
    // ORDER BY 2 DESC, 1 puts the highest count first, with ties going to the smallest code, so
    // only the first row is read. This type list is the first query's list without 7 and 8.
    if (t.next()) {
        s.busiestTrade = t.value(0).toString();
        s.busiestTradeDocs = t.value(1).toInt();
    }
    db::Rows p = c.exec(QStringLiteral(
        "SELECT dwbm FROM wldwbm WHERE coalesce(zz, 0) = 0 ORDER BY dwbm"));
    while (p.next())
        s.activePartners << p.value(0).toString();
    // The chosen inputs are printed before the benchmarks run. The list size is cast so that it
    // matches %lld whatever the width of Qt's size type.
    std::printf("%s: partner %s (%d documents), busiest %s (%d documents), busiest in trade "
                "%s (%d documents), %lld active\n",
                qPrintable(s.name), qPrintable(s.medianPartner), s.medianDocs,
                qPrintable(s.busiestPartner), s.busiestDocs, qPrintable(s.busiestTrade),
                s.busiestTradeDocs,
                static_cast<long long>(s.activePartners.size()));
}

// Each iteration times the whole window path: the load, which works back from today's balance,
// then copying into rows and filling a GridModel. The row count of the last iteration becomes the
// "rows" counter.
void partnerLedger(benchmark::State &state, Set *s, const QString &partner)
{
    size_t rows = 0;
    for (auto _ : state) {
        // A new ledger is made in each iteration, so no loaded state carries over from one
        // iteration to the next.
        ledgers::PartnerLedger ledger;
        ledger.load(*s->conn, partner, ledgers::BalanceSide::Receivable,
                    ledgers::StatementKind::Detail, Year);
        std::vector<ui::GridModel::Row> grid;
        grid.reserve(ledger.rows().size());
        for (const ledgers::PartnerLedger::Row &r : ledger.rows()) {
            // The order of these 15 values must match the 15 column names passed to setData below.
            // wkpje is computed by a method, and the flag fields are cast to int.
            grid.push_back({r.djlx, r.rq, r.djbh, r.zy, r.zjje, r.jsje, r.ysyfye, int(r.dzbz),
                            r.kpje, r.wkpje(), r.id, int(r.hcbz), int(r.hcd), r.je, r.sfje});
        }
        ui::GridModel model;
        model.setData({"djlx", "rq", "djbh", "zy", "zjje", "jsje", "ysyfye", "dzbz", "kpje",
                       "wkpje", "id", "hcbz", "hcd", "je", "sfje"},
                      std::move(grid));
        // Reading rowCount from the model gives the loop a result. Only the value from the final
        // iteration is kept.
        rows = size_t(model.rowCount());
    }
    state.counters["rows"] = double(rows);
}

void dealings(benchmark::State &state, Set *s)
{
    size_t rows = 0;
    for (auto _ : state) {
        std::vector<ui::GridModel::Row> grid;
        // The vector returned by the call lives until the loop ends. Each dealing becomes ten
        // values in the order of the ten names below, with overLimit shown under the column "zz".
        for (const ledgers::PartnerDealings &d : ledgers::readPartnerDealings(*s->conn, Year)) {
            grid.push_back({d.dwbm, d.dwmc, d.xsje, d.hkje, d.ysk, d.yfk, d.ysksx,
                            int(d.overLimit), d.qmys, d.qmyf});
        }
        ui::GridModel model;
        model.setData({"dwbm", "dwmc", "xsje", "hkje", "ysk", "yfk", "ysksx", "zz", "qmys",
                       "qmyf"},
                      std::move(grid));
        rows = size_t(model.rowCount());
    }
    state.counters["rows"] = double(rows);
}

// kind selects the Settlement or Invoicing documents. Everything else is the same for both
// windows.
void documentQuery(benchmark::State &state, Set *s, ledgers::DocumentQueryKind kind)
{
    size_t rows = 0;
    for (auto _ : state) {
        const std::vector<ledgers::QueryDocument> docs =
            ledgers::readQueryDocuments(*s->conn, kind, Year);
        std::vector<ui::GridModel::Row> grid;
        grid.reserve(docs.size());
        for (const ledgers::QueryDocument &d : docs) {
            grid.push_back({d.id, d.rq, d.djlx, d.djbh, int(d.hcbz), d.dwbm, d.dwmc, d.je, d.ye,
                            d.kpje, d.wkpje, d.zy, d.jsr, d.ygmc});
        }
        ui::GridModel model;
        model.setData({"id", "rq", "djlx", "djbh", "hcbz", "dwbm", "dwmc", "je", "ye", "kpje",
                       "wkpje", "zy", "jsr", "ygmc"},
                      std::move(grid));
        rows = size_t(model.rowCount());
    }
    state.counters["rows"] = double(rows);
}

void overdue(benchmark::State &state, Set *s)
{
    size_t rows = 0;
    for (auto _ : state) {
        std::vector<ui::GridModel::Row> grid;
        // Sales overdue as of the last day of Year.
        for (const ledgers::OverdueSale &o : ledgers::readOverdueSales(*s->conn, Year.end())) {
            grid.push_back({o.id, o.rq, o.djlx, o.djbh, o.dwbm, o.dwmc, o.je, o.ysje, o.ye,
                            o.skrq});
        }
        ui::GridModel model;
        model.setData({"id", "rq", "djlx", "djbh", "dwbm", "dwmc", "je", "ysje", "ye", "skrq"},
                      std::move(grid));
        rows = size_t(model.rowCount());
    }
    state.counters["rows"] = double(rows);
}

void ageing(benchmark::State &state, Set *s)
{
    size_t rows = 0;
    for (auto _ : state) {
        // Bucket ids 1 to 7 map to days[0] to days[6]. Ids outside that range are ignored, and any
        // missing id leaves its slot at 0. Example: a bucket with id 3 and ts 60 sets days[2] =
        // 60. The bucket read sits inside the loop, so it is timed as well.
        std::array<int, 7> days{};
        for (const ledgers::AgeingBucket &b : ledgers::readAgeingBuckets(*s->conn)) {
            if (b.id >= 1 && b.id <= 7)
                days[size_t(b.id - 1)] = b.ts;
        }
        std::vector<ui::GridModel::Row> grid;
        for (const ledgers::AgeingRow &r :
             ledgers::readReceivableAgeing(*s->conn, Year.end(), days, s->activePartners)) {
            // Each row is the three leading values, then every value of r.ys, then total(). The
            // header names 13 columns: three leading ones, ys0 to ys8, and yshj.
            ui::GridModel::Row row{r.dwbm, r.dwmc, r.qmys};
            for (const double v : r.ys)
                row << v;
            row << r.total();
            grid.push_back(std::move(row));
        }
        ui::GridModel model;
        model.setData({"dwbm", "dwmc", "qmys", "ys0", "ys1", "ys2", "ys3", "ys4", "ys5", "ys6",
                       "ys7", "ys8", "yshj"},
                      std::move(grid));
        rows = size_t(model.rowCount());
    }
    state.counters["rows"] = double(rows);
}

// Called once for each configured set. prepare runs first, so the codes are filled before any
// lambda can read them.
void registerSet(std::unique_ptr<Set> set)
{
    prepare(*set);
    Set *s = set.get();
    auto add = [&](const std::string &what, auto fn) { bench::addTimed(what, s->name, 1, fn); };
    // The lambdas capture the Set pointer by value and read the partner code when the benchmark
    // runs.
    add("Tysyfmxz/median", [s](benchmark::State &st) { partnerLedger(st, s, s->medianPartner); });
    add("Tysyfmxz/busiest", [s](benchmark::State &st) { partnerLedger(st, s, s->busiestPartner); });
    add("Tysyfmxz/busiestTrade",
        [s](benchmark::State &st) { partnerLedger(st, s, s->busiestTrade); });
    add("Twlfx/year", [s](benchmark::State &st) { dealings(st, s); });
    // The raw limit query for the same year, timed through runLimit.
    add("limit/partnerDocuments", [s](benchmark::State &st) {
        bench::runLimit(st, [s] { return bench::limitPartnerDocuments(*s->conn, Year); });
    });
    add("Tdjjscx/year", [s](benchmark::State &st) {
        documentQuery(st, s, ledgers::DocumentQueryKind::Settlement);
    });
    add("Tkpcx/year", [s](benchmark::State &st) {
        documentQuery(st, s, ledgers::DocumentQueryKind::Invoicing);
    });
    add("Tcqys", [s](benchmark::State &st) { overdue(st, s); });
    add("Tyszlfx1/allPartners", [s](benchmark::State &st) { ageing(st, s); });
    // Ownership moves into sets() only after all the lambdas hold s. The Set itself does not move,
    // so those pointers stay valid.
    sets().push_back(std::move(set));
}

} // namespace

// The QCoreApplication is built before any set is opened and lives through the whole run.
// Benchmarks are registered first, and Initialize then parses the benchmark flags before running
// them.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    bench::registerGeneratedSets<Set>(registerSet);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
