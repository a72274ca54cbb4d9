// The sales cost, business result and income and expense windows' reads on a generated shop
// of two years (tests/generator), the period being the first year, each into the grid model:
//  - Txscbfx: every sales-side document of the year with its amount, cost and profit, beside
//    the raw read of the year's sales lines (limit/salesLines, see limit_reads.h);
//  - Txscbmx: the lines of the sale with most lines, with their cost;
//  - Tthcjmxz: the purchase-return lines of the busiest month;
//  - Tjyqktj: the business result statement of the year;
//  - Tsrfytj, Tlysrfytj, Tjsrbmsrfytj (by employee), Tbmsrfytj: expenses of the year per item,
//    per item and month, per employee and item, per department and item with the roll-up;
//  - Tsrfymx: the expense documents of the busiest item over the year.
// And the two writes, each one timed transaction (the write lock is held inside it only):
//  - a batch adjustment of a sale line of goods costed by batch (moved to its own batch, so
//    that it can run again and again) and a split of a line;
//    on a copy of the SQLite set (JXC_BENCH_SQLITE_COPY=<writable file>, made by the caller)
//    and on a fresh small set of each backend the test servers give.
// The sets: JXC_BENCH_SQLITE=<file> and/or JXC_BENCH_PG=<database> on the server named by
// JXC_PG_HOST, JXC_PG_PORT, JXC_PG_USER and JXC_PG_PASSWORD (see bench/ledger_bench.cpp).
#include "core/balance_postings.h"
#include "db/connection.h"
#include "generated_sets.h"
#include "limit_reads.h"
#include "documents/document_service.h"
#include "documents/line_arithmetic.h"
#include "statistics/batch_adjustment.h"
#include "statistics/business_result.h"
#include "statistics/income_expense.h"
#include "statistics/line_split.h"
#include "statistics/sales_cost.h"
#include "support/account_fixture.h"
#include "ui/grid_model.h"
#include "window_path.h"

#include <QCoreApplication>
#include <QSqlQuery>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

const ledgers::Period Year({2024, 1, 1}, {2024, 12, 31});

struct Set
{
    QString name;
    std::unique_ptr<db::Connection> conn;
    qint64 biggestSale = 0;
    int biggestSaleLines = 0;
    ledgers::Period busiestReturnMonth;
    QString busiestItem;
};

std::vector<std::unique_ptr<Set>> &sets()
{
    static std::vector<std::unique_ptr<Set>> s;
    return s;
}

void prepare(Set &s)
{
    db::Connection &c = *s.conn;
    db::Rows q = c.exec(QStringLiteral(
        "SELECT a.id, count(*) FROM xsd a JOIN prindx b ON b.id = a.id "
        "WHERE b.rq >= '2024-01-01' AND b.rq < '2025-01-01' GROUP BY a.id ORDER BY 2 DESC, 1"));
    if (q.next()) {
        s.biggestSale = q.value(0).toLongLong();
        s.biggestSaleLines = q.value(1).toInt();
    }
    int best = -1;
    for (int m = 1; m <= 12; ++m) {
        const ledgers::Period month(QDate(2024, m, 1), QDate(2024, m, 1).addMonths(1).addDays(-1));
        const int n = c.scalar(QStringLiteral("SELECT count(*) FROM jhthd a JOIN prindx b "
                                              "ON b.id = a.id WHERE b.rq >= ? AND b.rq < ?"),
                               month.withinValues())
                          .toInt();
        if (n > best) {
            best = n;
            s.busiestReturnMonth = month;
        }
    }
    s.busiestItem = c.scalar(QStringLiteral("SELECT bm FROM fyzc GROUP BY bm ORDER BY count(*) "
                                            "DESC, bm"))
                        .toString();
    std::printf("%s: biggest sale %lld (%d lines), busiest return month %s (%d lines), "
                "busiest expense item %s\n",
                qPrintable(s.name), s.biggestSale, s.biggestSaleLines,
                qPrintable(s.busiestReturnMonth.startText()), best, qPrintable(s.busiestItem));
}

template <typename Rows>
void toGrid(const QStringList &fields, Rows rows)
{
    ui::GridModel model;
    model.setData(fields, std::move(rows));
    benchmark::DoNotOptimize(model.rowCount());
}

void salesCost(benchmark::State &state, Set *s, statistics::SalesCostRead read)
{
    size_t n = 0;
    for (auto _ : state) {
        std::vector<ui::GridModel::Row> rows;
        for (const statistics::SalesCostRow &r : statistics::salesCostRows(*s->conn, Year, {}, read)) {
            rows.push_back({r.rq, r.djbh, r.djlx, r.zy, r.zkje, r.cbje, r.lr, r.dwmc, r.id,
                            int(r.hcbz), r.djgs});
        }
        n = rows.size();
        toGrid({"rq", "djbh", "djlx", "zy", "zkje", "cbje", "lr", "dwmc", "id", "hcbz", "djgs"},
               std::move(rows));
    }
    state.counters["rows"] = double(n);
}

void costDetail(benchmark::State &state, Set *s)
{
    for (auto _ : state) {
        std::vector<ui::GridModel::Row> rows;
        for (const statistics::CostLine &l : statistics::costLines(*s->conn, 4, s->biggestSale))
            rows.push_back({l.spbm, l.spmc, l.cbsf, l.ph, l.scrq, l.cbjj, l.sl, l.zkdj, l.zkje,
                            l.cbje, l.lr, l.hh});
        toGrid({"spbm", "spmc", "cbsf", "ph", "scrq", "cbjj", "sl", "zkdj", "zkje", "cbje", "lr",
                "hh"},
               std::move(rows));
    }
}

void returnDifferences(benchmark::State &state, Set *s)
{
    size_t n = 0;
    for (auto _ : state) {
        std::vector<ui::GridModel::Row> rows;
        for (const auto &l : statistics::returnDifferenceLines(*s->conn, s->busiestReturnMonth))
            rows.push_back({l.rq, l.djbh, l.djlx, l.zy, l.spbm, l.sl, l.cbjj, l.dj, l.cbje, l.je,
                            l.cjje, l.ph, l.scrq, l.id, l.hh, int(l.hcbz)});
        n = rows.size();
        toGrid({"rq", "djbh", "djlx", "zy", "spbm", "sl", "cbjj", "dj", "cbje", "je", "cjje", "ph",
                "scrq", "id", "hh", "hcbz"},
               std::move(rows));
    }
    state.counters["rows"] = double(n);
}

void statement(benchmark::State &state, Set *s)
{
    for (auto _ : state) {
        const statistics::BusinessResult r = statistics::BusinessResult::compute(*s->conn, Year);
        std::vector<ui::GridModel::Row> rows;
        for (const statistics::StatementRow &row : r.rows())
            rows.push_back({row.bm, row.mc, row.je});
        toGrid({"bm", "mc", "je"}, std::move(rows));
    }
}

void table(benchmark::State &state, Set *s, int which)
{
    using statistics::IncomeExpense;
    for (auto _ : state) {
        if (which == 0) {
            bench::tableIntoGrid(
                state, statistics::itemTotals(*s->conn, IncomeExpense::Expense, Year));
        } else if (which == 1) {
            bench::tableIntoGrid(
                state, statistics::monthTotals(*s->conn, IncomeExpense::Expense, 2024));
        } else if (which == 2) {
            auto c = statistics::crossTable(*s->conn, IncomeExpense::Expense,
                                            statistics::IncomeExpenseGrouping::Employee, Year);
            bench::tableIntoGrid(state, std::move(c.table));
        } else {
            auto c = statistics::departmentTree(*s->conn, IncomeExpense::Expense, Year);
            bench::tableIntoGrid(state, std::move(c.table));
        }
    }
}

void itemDetail(benchmark::State &state, Set *s)
{
    size_t n = 0;
    for (auto _ : state) {
        std::vector<ui::GridModel::Row> rows;
        for (const auto &r : statistics::itemDocuments(*s->conn, statistics::IncomeExpense::Expense,
                                                       Year, s->busiestItem, {}, {}))
            rows.push_back({r.rq, r.djbh, r.djlx, r.zy, r.je, r.id, int(r.hcbz)});
        n = rows.size();
        toGrid({"rq", "djbh", "djlx", "zy", "je", "id", "hcbz"}, std::move(rows));
    }
    state.counters["rows"] = double(n);
}

// ---- writes ----

struct WriteSet
{
    QString name;
    std::unique_ptr<testsupport::AccountSet> fresh;  // a small set made for the run
    std::unique_ptr<db::Connection> copy;            // or a writable copy of the big set
    db::Connection *conn = nullptr;
    statistics::ShownLine line;
};

std::vector<std::unique_ptr<WriteSet>> &writeSets()
{
    static std::vector<std::unique_ptr<WriteSet>> s;
    return s;
}

statistics::ShownLine readLine(db::Connection &c, qint64 id, int hh)
{
    statistics::ShownLine l;
    const QVariantList r = c.firstRow(
        QStringLiteral("SELECT spbm, ph, scrq, cbjj, sl FROM xsd WHERE id = ? AND hh = ?"),
        {id, hh});
    l.id = id;
    l.djlx = 4;
    l.hh = hh;
    if (r.isEmpty())
        return l;
    l.spbm = r.at(0).toString();
    l.ph = r.at(1).toString();
    l.scrq = r.at(2).toDate();
    l.cbjj = r.at(3).toDouble();
    l.sl = r.at(4).toDouble();
    return l;
}

// A sale line of goods costed by batch in the set (the latest unreversed one).
bool findBatchLine(WriteSet &w)
{
    db::Rows q = w.conn->exec(QStringLiteral(
        "SELECT a.id, a.hh FROM xsd a JOIN prindx b ON b.id = a.id JOIN spbm g ON g.spbm = a.spbm "
        "WHERE g.cbsf = ? AND coalesce(b.hcbz, 0) = 0 AND a.sl > 1 ORDER BY a.id DESC"),
        {statistics::BatchCostMethod});
    if (!q.next())
        return false;
    w.line = readLine(*w.conn, q.value(0).toLongLong(), q.value(1).toInt());
    return true;
}

void freshSale(WriteSet &w)
{
    db::Connection &c = *w.conn;
    c.execute("INSERT INTO ckbm (ckbm, ckmc) VALUES ('CK001', '总仓')");
    c.execute("INSERT INTO wldwbm (dwbm, dwmc, ysksx) VALUES ('CT001', '甲公司', 100000000)");
    c.execute("INSERT INTO xjyhbm (bm, mc, qcye, qmye) VALUES ('YH001', '现金', 0, 0)");
    c.execute("INSERT INTO spbm (spbm, spmc, cbsf) VALUES ('SP02', '药片', '指定批次法')");
    {
        db::Transaction tx(c);
        core::StockIn(c, "SP02", "CK001", "P1", QDate(2024, 1, 10), 4, 1000000);
        tx.commit();
    }
    documents::DocumentSettings settings;
    settings.businessDate = QDate(2024, 3, 5);
    settings.operatorName = QStringLiteral("张三");
    documents::DocumentService service(c, settings);
    documents::Document d = service.newDocument(4);
    d.header.dwbm = "CT001";
    d.header.ckbm = "CK001";
    d.header.xjyhbm = "YH001";
    documents::DocumentLine l;
    l.spbm = "SP02";
    l.sl = 100000;
    l.dj = 9;
    l.zk = 1;
    l.cbjj = 4;
    l.ph = "P1";
    l.scrq = QDate(2024, 1, 10);
    documents::recalcLine(l, QStringLiteral("0.##"));
    d.lines = {l};
    const documents::SaveResult r = service.save(d);
    w.line = readLine(c, r.id, 1);
}

void adjustment(benchmark::State &state, WriteSet *w)
{
    const statistics::BatchChoice same{w->line.ph, w->line.scrq, w->line.cbjj};
    for (auto _ : state) {
        const statistics::AdjustmentResult r = statistics::adjustBatch(*w->conn, w->line, same);
        if (!r.done) {
            state.SkipWithError(r.message.toStdString().c_str());
            break;
        }
    }
}

// Each split takes the smallest part a quantity holds off the same line, so that thousands
// of runs never use up a line of a few units.
constexpr double Sliver = 0.000001;

void split(benchmark::State &state, WriteSet *w)
{
    for (auto _ : state) {
        state.PauseTiming();
        const statistics::ShownLine l = readLine(*w->conn, w->line.id, w->line.hh);
        state.ResumeTiming();
        const statistics::SplitResult r = statistics::splitLine(*w->conn, l, l.sl - Sliver, Sliver);
        if (!r.done) {
            state.SkipWithError(r.message.toStdString().c_str());
            break;
        }
    }
}

void add(const std::string &what, const std::string &set, std::function<void(benchmark::State &)> fn,
         double minTime = 2)
{
    bench::minTime(benchmark::RegisterBenchmark((what + "/" + set).c_str(), std::move(fn))
                       ->Unit(benchmark::kMillisecond),
                   minTime);
}

void registerSet(std::unique_ptr<Set> set)
{
    prepare(*set);
    Set *s = set.get();
    const std::string n = s->name.toStdString();
    using statistics::SalesCostRead;
    add("Txscbfx/year", n, [s](benchmark::State &st) { salesCost(st, s, SalesCostRead::Preferred); });
    // Both ways of summing, to keep the preferred one the faster on each backend.
    add("Txscbfx/year-groupedByDatabase", n,
        [s](benchmark::State &st) { salesCost(st, s, SalesCostRead::Database); });
    add("Txscbfx/year-summedHere", n,
        [s](benchmark::State &st) { salesCost(st, s, SalesCostRead::Logic); });
    add("limit/salesLines", n, [s](benchmark::State &st) {
        bench::runLimit(st, [s] { return bench::limitSalesLines(*s->conn, Year); });
    });
    add("Txscbmx/biggestSale", n, [s](benchmark::State &st) { costDetail(st, s); });
    add("Tthcjmxz/busiestMonth", n, [s](benchmark::State &st) { returnDifferences(st, s); });
    add("Tjyqktj/year", n, [s](benchmark::State &st) { statement(st, s); });
    add("Tsrfytj/year", n, [s](benchmark::State &st) { table(st, s, 0); });
    add("Tlysrfytj/year", n, [s](benchmark::State &st) { table(st, s, 1); });
    add("Tjsrbmsrfytj/year", n, [s](benchmark::State &st) { table(st, s, 2); });
    add("Tbmsrfytj/year", n, [s](benchmark::State &st) { table(st, s, 3); });
    add("Tsrfymx/busiestItemYear", n, [s](benchmark::State &st) { itemDetail(st, s); });
    sets().push_back(std::move(set));
}

void registerWrites(std::unique_ptr<WriteSet> w)
{
    WriteSet *p = w.get();
    const std::string n = p->name.toStdString();
    add("BatchAdjustment", n, [p](benchmark::State &st) { adjustment(st, p); }, 1);
    add("LineSplit", n, [p](benchmark::State &st) { split(st, p); }, 1);
    writeSets().push_back(std::move(w));
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    bench::registerGeneratedSets<Set>(registerSet);
    const QString copy = qEnvironmentVariable("JXC_BENCH_SQLITE_COPY");
    if (!copy.isEmpty()) {
        auto w = std::make_unique<WriteSet>();
        w->name = QStringLiteral("sqlite-1m-copy");
        w->copy = db::Connection::openSqlite(copy);
        w->conn = w->copy.get();
        if (findBatchLine(*w))
            registerWrites(std::move(w));
    }
    if (qEnvironmentVariableIsSet("JXC_BENCH_WRITES")) {
        for (const db::Backend backend : {db::Backend::Sqlite, db::Backend::Postgres}) {
            qputenv("JXC_TEST_BACKEND", backend == db::Backend::Postgres ? "postgres" : "sqlite");
            if (!testsupport::testBackendAvailable())
                continue;
            auto w = std::make_unique<WriteSet>();
            w->name = backend == db::Backend::Postgres ? QStringLiteral("postgres-fresh")
                                                       : QStringLiteral("sqlite-fresh");
            w->fresh = std::make_unique<testsupport::AccountSet>();
            w->conn = &w->fresh->conn();
            freshSale(*w);
            registerWrites(std::move(w));
        }
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
