// The money account ledger (Tyhmxz) of the busiest bank account on a generated shop of two
// years (tests/generator), the period being the first year so that the backward opening
// balance reaches over the whole second year:
//  - Tyhmxz/model: the ledger's logic and a grid model over its rows;
//  - Tyhmxz/window: the window itself (read, grid rows, footers and the first screen);
//  - limit/accountLedger: the same documents read forward-only and balanced in C++.
// The sets: JXC_BENCH_SQLITE=<file> and/or JXC_BENCH_PG=<database> on the server named by
// JXC_PG_HOST, JXC_PG_PORT, JXC_PG_USER and JXC_PG_PASSWORD (read only).
#include "db/connection.h"
#include "generated_sets.h"
#include "ledgers/account_ledger.h"
#include "ledgers/forms/cash_bank_windows.h"
#include "ledgers/period.h"
#include "limit_reads.h"
#include "ui/grid_model.h"
#include "window_path.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

const ledgers::Period Year{{2024, 1, 1}, {2024, 12, 31}};

struct Set
{
    QString name;
    std::unique_ptr<db::Connection> conn;
    QString account;  // the bank account with most documents
    int documents = 0;
};

std::vector<std::unique_ptr<Set>> &sets()
{
    static std::vector<std::unique_ptr<Set>> s;
    return s;
}

void prepare(Set &s)
{
    const QVariantList busiest = s.conn->firstRow(
        QStringLiteral("SELECT xjyhbm, count(*) FROM prindx WHERE xjyhbm <> '01' "
                       "GROUP BY xjyhbm ORDER BY count(*) DESC, xjyhbm"));
    s.account = busiest.value(0).toString();
    s.documents = busiest.value(1).toInt();
    std::printf("%s: account %s (%d documents)\n", qPrintable(s.name), qPrintable(s.account),
                s.documents);
}

void accountLedgerModel(benchmark::State &state, Set *s)
{
    size_t rows = 0;
    for (auto _ : state) {
        ledgers::AccountLedger ledger;
        ledger.load(*s->conn, s->account, Year);
        std::vector<ui::GridModel::Row> grid;
        grid.reserve(ledger.rows().size());
        for (const ledgers::AccountLedger::Row &r : ledger.rows())
            grid.push_back({r.rq, r.djbh, r.djlx, r.zy, r.zjje, r.jsje, r.ye, r.id, int(r.hcbz)});
        ui::GridModel model;
        model.setData({QStringLiteral("rq"), QStringLiteral("djbh"), QStringLiteral("djlx"),
                       QStringLiteral("zy"), QStringLiteral("zjje"), QStringLiteral("jsje"),
                       QStringLiteral("ye"), QStringLiteral("id"), QStringLiteral("hcbz")},
                      std::move(grid));
        rows = size_t(model.rowCount());
    }
    state.counters["rows"] = double(rows);
}

void accountLedgerWindow(benchmark::State &state, Set *s)
{
    bench::setLedgerParameters(Year, s->account);
    ledgers::forms::Tyhmxz window(*s->conn);
    bench::runWindow(state, window);
}

void registerSet(std::unique_ptr<Set> set)
{
    prepare(*set);
    Set *s = set.get();
    auto add = [&](const std::string &what, auto fn) { bench::addTimed(what, s->name, 1, fn); };
    add("Tyhmxz/model", [s](benchmark::State &st) { accountLedgerModel(st, s); });
    add("Tyhmxz/window", [s](benchmark::State &st) { accountLedgerWindow(st, s); });
    add("limit/accountLedger", [s](benchmark::State &st) {
        bench::runLimit(st, [s] { return bench::limitAccountLedger(*s->conn, s->account, Year); });
    });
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
