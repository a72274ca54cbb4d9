// The stock ledgers of one goods item, consignee or lender and the stock lists on a
// generated shop of two years (tests/generator), the period being the first year, so that
// every roll-back reaches over the whole second year:
//  - Tkcmxz: the goods ledger (logic and grid model) of the goods of median activity and of
//    the busiest, its raw reads alone (the period's lines and the later sums), the limit of
//    each (one statement of the goods' lines from the period's start on; or the period's
//    lines and the summary after it, each planned for its values), and the window
//    itself for the busiest (read, grid rows, footers and the first screen);
//  - Twtmxz: the consignment ledger of the goods most consigned, all consignees;
//  - Tjjjcmxz: the loan ledger of the partner and goods of most borrow-in lines;
//  - Tkcbj (both modes), Tbqzcx (every batch expired by the end of the set) and Tpczk over
//    every goods item.
// The sets: JXC_BENCH_SQLITE=<file> and/or JXC_BENCH_PG=<database> on the server named by
// JXC_PG_HOST, JXC_PG_PORT, JXC_PG_USER and JXC_PG_PASSWORD (read only).
#include "db/connection.h"
#include "db/dialect.h"
#include "generated_sets.h"
#include "limit_reads.h"
#include "window_path.h"
#include "ledgers/forms/stock_ledger_windows.h"
#include "ledgers/partner_stock_ledgers.h"
#include "ledgers/period.h"
#include "ledgers/stock_ledger.h"
#include "ledgers/stock_lists.h"
#include "ledgers/stock_movements.h"
#include "ui/grid_model.h"

#include <QApplication>
#include <QSqlQuery>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

// The period every benchmark here reads; Year.endExclusive() is the first day after it, which the
// later-sums scope takes as its start.
const ledgers::Period Year{{2024, 1, 1}, {2024, 12, 31}};

// Per-set state filled once by prepare() before any timing; the benchmark lambdas hold a raw
// pointer to it, and sets() keeps it alive until the process ends.
struct Set
{
    QString name;
    std::unique_ptr<db::Connection> conn;
    // The spbm values chosen by line count across all movement line tables: the middle entry of
    // the sorted counts and the largest. Both stay empty when the count query returns no rows.
    QString medianGoods, busiestGoods;
    // Line counts of medianGoods and busiestGoods; busiestLines also sets how many dates
    // dateReading parses.
    int medianLines = 0, busiestLines = 0;
    // The spbm with the most wtfh rows; on a tie the smallest spbm wins, because of the ORDER BY
    // below.
    QString consignedGoods;
    // The dwbm and spbm pair with the most jjd lines joined to prindx by id.
    QString lender, borrowedGoods;
    // That pair's sl from jjsptz, handed on to LoanStockLedger::load.
    double borrowed = 0;
    std::vector<ledgers::StockListGoods> goods;  // every goods item as the stock list has it
};

std::vector<std::unique_ptr<Set>> &sets()
{
    // A function-local static, built on first call, owning every registered Set for the rest of
    // the run.
    static std::vector<std::unique_ptr<Set>> s;
    return s;
}

// Reads everything the benchmarks pick from before any timing starts, then prints the picks so the
// output records what was measured.
void prepare(Set &s)
{
    db::Connection &c = *s.conn;
    QStringList parts;
    // One SELECT per line table. Kinds can share a table, so duplicates are removed; otherwise
    // that table's lines would be counted twice.
    for (const ledgers::StockMovementKind &k : ledgers::stockMovementKinds())
        parts << QStringLiteral("SELECT spbm FROM %1").arg(k.lineTable);
    parts.removeDuplicates();
    std::vector<std::pair<int, QString>> counts;
    {
        // UNION ALL keeps every line, so each spbm's count is its total across all line tables.
        db::Rows q = c.exec(QStringLiteral("SELECT spbm, count(*) FROM (%1) t GROUP BY spbm")
                                 .arg(parts.join(QStringLiteral(" UNION ALL "))));
        while (q.next())
            counts.push_back({q.value(1).toInt(), q.value(0).toString()});
    }
    // Example: {(3,"A"), (9,"C"), (5,"B")} sorts to 3, 5, 9. Index 3/2 = 1 picks B with 5 lines,
    // and back() picks C with 9. With four entries, index 2 (the upper middle) is taken.
    std::sort(counts.begin(), counts.end());
    if (!counts.empty()) {
        s.medianGoods = counts.at(counts.size() / 2).second;
        s.medianLines = counts.at(counts.size() / 2).first;
        s.busiestGoods = counts.back().second;
        s.busiestLines = counts.back().first;
    }
    s.consignedGoods = c.scalar(QStringLiteral("SELECT spbm FROM wtfh GROUP BY spbm "
                                               "ORDER BY count(*) DESC, spbm"))
                           .toString();
    // QVariantList::value() returns an invalid QVariant past the end, so a short row leaves lender
    // and borrowedGoods as empty strings.
    const QVariantList lender = c.firstRow(
        QStringLiteral("SELECT b.dwbm, a.spbm FROM jjd a JOIN prindx b ON b.id = a.id "
                       "GROUP BY b.dwbm, a.spbm ORDER BY count(*) DESC, b.dwbm, a.spbm"));
    s.lender = lender.value(0).toString();
    s.borrowedGoods = lender.value(1).toString();
    s.borrowed = c.scalar(QStringLiteral("SELECT sl FROM jjsptz WHERE dwbm = ? AND spbm = ?"),
                          {s.lender, s.borrowedGoods})
                     .toDouble();
    // Every spbm row in code order. kcsl, kcje and cbjj are stored in the qc fields of
    // StockListGoods, which is what stocktakingSheet receives.
    db::Rows q = c.exec(QStringLiteral("SELECT spbm, spmc, spgg, spxh, spcd, sptm, jbdw, kcsl, "
                                        "kcje, cbjj, cbsf FROM spbm ORDER BY spbm"));
    while (q.next()) {
        ledgers::StockListGoods g;
        g.spbm = q.value(0).toString();
        g.spmc = q.value(1).toString();
        g.spgg = q.value(2).toString();
        g.spxh = q.value(3).toString();
        g.spcd = q.value(4).toString();
        g.sptm = q.value(5).toString();
        g.jbdw = q.value(6).toString();
        g.qckcsl = q.value(7).toDouble();
        g.qckcje = q.value(8).toDouble();
        g.qccbjj = q.value(9).toDouble();
        g.cbsf = q.value(10).toString();
        s.goods.push_back(std::move(g));
    }
    std::printf("%s: goods %s (%d lines) and %s (%d lines), consigned %s, borrowed %s from %s, "
                "%zu goods\n",
                qPrintable(s.name), qPrintable(s.medianGoods), s.medianLines,
                qPrintable(s.busiestGoods), s.busiestLines, qPrintable(s.consignedGoods),
                qPrintable(s.borrowedGoods), qPrintable(s.lender), s.goods.size());
}

// Hands the rows to a fresh GridModel and returns its row count, so the fill is part of the timed
// work. The rows are taken by value so callers can move them in.
template<typename Row>
size_t intoModel(const QStringList &fields, std::vector<Row> rows)
{
    ui::GridModel model;
    model.setData(fields, std::move(rows));
    return size_t(model.rowCount());
}

// Each round builds a new ledger and grid, so every iteration pays for the full read and the copy.
// The scope names only the goods.
void stockLedger(benchmark::State &state, Set *s, bool busiest)
{
    ledgers::StockLedgerScope scope;
    scope.goods = busiest ? s->busiestGoods : s->medianGoods;
    size_t rows = 0;
    for (auto _ : state) {
        ledgers::StockLedger ledger;
        ledger.load(*s->conn, scope, Year);
        std::vector<ui::GridModel::Row> grid;
        grid.reserve(ledger.rows().size());
        for (const auto &r : ledger.rows())
            grid.push_back({r.rq, r.djbh, r.djlx, r.zy, r.rksl, r.cksl, r.kcsl, r.cbjj, r.je, r.id,
                            r.hh, int(r.hcbz), int(r.hcd)});
        rows = intoModel({"rq", "djbh", "djlx", "zy", "rksl", "cksl", "kcsl", "cbjj", "je", "id",
                          "hh", "hcbz", "hcd"},
                         std::move(grid));
    }
    // The row count of the last round, reported as a counter.
    state.counters["rows"] = double(rows);
}

void stockLedgerWindow(benchmark::State &state, Set *s)
{
    // The ledger parameters (Year, the busiest spbm, NoBatch) are set before the window is
    // constructed and handed to runWindow.
    bench::setLedgerParameters(Year, s->busiestGoods, {}, ledgers::forms::Tkcmxz::NoBatch);
    ledgers::forms::Tkcmxz window(*s->conn);
    bench::runWindow(state, window);
}

// The statements of the goods ledger alone: the period's lines and the later sums.
void stockLedgerReads(benchmark::State &state, Set *s, bool busiest, int which = 3)
{
    // The period's scope runs from Year.start() to endExclusive(). The later scope copies it,
    // starts at endExclusive() and has a null before date.
    ledgers::MovementScope scope;
    scope.goods = busiest ? s->busiestGoods : s->medianGoods;
    scope.from = Year.start();
    scope.before = Year.endExclusive();
    ledgers::MovementScope later = scope;
    later.from = Year.endExclusive();
    later.before = QDate();
    size_t rows = 0;
    for (auto _ : state) {
        // which is a bit mask: 1 reads the period's lines, 2 the later sums, and the default 3
        // both. With which = 2 only readMovementSums is timed and rows stays 0.
        if (which & 1)
            rows = ledgers::readMovementLines(*s->conn, scope).size();
        if (which & 2)
            benchmark::DoNotOptimize(ledgers::readMovementSums(*s->conn, later));
    }
    state.counters["rows"] = double(rows);
}

// The levers of the goods ledger, each beside what it replaced, in the same run:
//  - sqliteCache: the ledger through SQLite's default page cache and no memory map;
//  - orderedByDatabase / sortedInProgram: the period's lines sorted by an ORDER BY over the
//    union, or read in no order and sorted after the read;
//  - dates/pattern / dates/quick: the lines' dates read by the format-string parser or by
//    db::toDate.
void stockLedgerDefaultCache(benchmark::State &state, Set *s)
{
    if (s->conn->backend() != db::Backend::Sqlite) {
        state.SkipWithError("SQLite only");
        return;
    }
    // mmap_size returns a row, so it goes through scalar(). A negative cache_size is read by
    // SQLite as KiB, so -2000 means about 2000 KiB.
    s->conn->scalar(QStringLiteral("PRAGMA mmap_size=0"));
    s->conn->execute(QStringLiteral("PRAGMA cache_size=-2000"));
    stockLedger(state, s, true);
    // Puts back the connection's own map and cache sizes so later benchmarks on this connection
    // run with them.
    s->conn->scalar(QStringLiteral("PRAGMA mmap_size=%1").arg(db::Connection::SqliteMapBytes));
    s->conn->execute(QStringLiteral("PRAGMA cache_size=%1").arg(db::Connection::SqliteCacheKib));
}

// Reads the busiest spbm's period lines in one of two ways. Either the database orders them, or
// they are read unordered and sorted here. Both end in id, kind, hh order.
void periodLinesOrder(benchmark::State &state, Set *s, bool byDatabase)
{
    ledgers::MovementScope scope;
    scope.goods = s->busiestGoods;
    scope.from = Year.start();
    scope.before = Year.endExclusive();
    ledgers::MovementQuery q = ledgers::movementLinesQuery(*s->conn, scope);
    if (byDatabase)
        q.sql += QStringLiteral(" ORDER BY 2, 1, 3");
    size_t rows = 0;
    for (auto _ : state) {
        struct Line
        {
            qint64 id;
            int kind, hh;
            QVariantList values;
        };
        std::vector<Line> lines;
        db::KeptRows r = s->conn->rows(q.sql, q.values);
        while (r.next()) {
            Line l{r.value(1).toLongLong(), r.value(0).toInt(), r.value(2).toInt(), {}};
            // Columns 3 to 15, thirteen values, are kept as QVariants, so both variants copy the
            // same data.
            for (int c = 3; c < 16; ++c)
                l.values << r.value(c);
            lines.push_back(std::move(l));
        }
        if (!byDatabase)
            std::sort(lines.begin(), lines.end(), [](const Line &a, const Line &b) {
                return a.id != b.id     ? a.id < b.id
                       : a.kind != b.kind ? a.kind < b.kind
                                          : a.hh < b.hh;
            });
        rows = lines.size();
    }
    state.counters["rows"] = double(rows);
}

// Compares db::toDate with a pattern parse over ISO date texts. The sum of Julian days keeps the
// parsing from being optimized away.
void dateReading(benchmark::State &state, Set *s, bool quick)
{
    std::vector<QVariant> texts;
    // max(…, 1) keeps at least one text when the set has no lines. i % 366 cycles the dates, so i
    // = 366 gives 2024-01-01 again.
    for (int i = 0; i < std::max(s->busiestLines, 1); ++i)
        texts.push_back(QDate(2024, 1, 1).addDays(i % 366).toString(Qt::ISODate));
    for (auto _ : state) {
        qint64 sum = 0;
        for (const QVariant &t : texts)
            sum += (quick ? db::toDate(t)
                          : QDate::fromString(t.toString().left(10), QStringLiteral("yyyy-MM-dd")))
                       .toJulianDay();
        benchmark::DoNotOptimize(sum);
    }
    state.counters["rows"] = double(texts.size());
}

// The most-consigned spbm over all consignees ({}); each row fills a 14-column grid row.
void consignmentLedger(benchmark::State &state, Set *s)
{
    size_t rows = 0;
    for (auto _ : state) {
        ledgers::ConsignmentStockLedger ledger;
        ledger.load(*s->conn, s->consignedGoods, {}, Year);
        std::vector<ui::GridModel::Row> grid;
        for (const auto &r : ledger.rows())
            grid.push_back({r.rq, r.djbh, r.djlx, r.zy, r.zjsl, r.jssl, r.sl, r.dxje, r.jcdxje,
                            r.cbje, r.jccbje, r.id, r.hh, int(r.hcbz)});
        rows = intoModel({"rq", "djbh", "djlx", "zy", "zjsl", "jssl", "sl", "dxje", "jcdxje",
                          "cbje", "jccbje", "id", "hh", "hcbz"},
                         std::move(grid));
    }
    state.counters["rows"] = double(rows);
}

void loanLedger(benchmark::State &state, Set *s)
{
    size_t rows = 0;
    for (auto _ : state) {
        ledgers::LoanStockLedger ledger;
        // The pair and its sl come from prepare; "jj" is passed as the ledger's kind.
        ledger.load(*s->conn, QStringLiteral("jj"), s->lender, s->borrowedGoods, s->borrowed,
                    Year);
        std::vector<ui::GridModel::Row> grid;
        for (const auto &r : ledger.rows())
            grid.push_back({r.rq, r.djbh, r.djlx, r.zy, r.zjsl, r.jssl, r.sl, r.id, r.hh,
                            int(r.hcbz)});
        // The field names follow the goods ledger: zjsl, jssl and sl fill rksl, cksl and kcsl.
        rows = intoModel({"rq", "djbh", "djlx", "zy", "rksl", "cksl", "kcsl", "id", "hh", "hcbz"},
                         std::move(grid));
    }
    state.counters["rows"] = double(rows);
}

// mode is passed straight to stockAlarms; registerSet uses "sxbj" and "xxbj".
void alarms(benchmark::State &state, Set *s, const QString &mode)
{
    size_t rows = 0;
    for (auto _ : state) {
        std::vector<ui::GridModel::Row> grid;
        for (const auto &r : ledgers::stockAlarms(*s->conn, mode))
            grid.push_back({r.spbm, r.spmc, r.spgg, r.spxh, r.kcsl, r.bjz, r.cz});
        rows = intoModel({"spbm", "spmc", "spgg", "spxh", "kcsl", "bjz", "cz"}, std::move(grid));
    }
    state.counters["rows"] = double(rows);
}

void shelfLife(benchmark::State &state, Set *s)
{
    size_t rows = 0;
    for (auto _ : state) {
        std::vector<ui::GridModel::Row> grid;
        // A fixed date after the set's two years, with an empty third argument.
        for (const auto &r : ledgers::expiringBatches(*s->conn, QDate(2026, 1, 31), {}))
            grid.push_back({r.spbm, r.spmc, r.bzq, r.sl, r.jj, r.ph, r.scrq, r.dqrq, r.ckmc,
                            r.ckbm});
        rows = intoModel({"spbm", "spmc", "bzq", "sl", "jj", "ph", "scrq", "dqrq", "ckmc", "ckbm"},
                         std::move(grid));
    }
    state.counters["rows"] = double(rows);
}

void stocktaking(benchmark::State &state, Set *s)
{
    size_t rows = 0;
    for (auto _ : state) {
        std::vector<ui::GridModel::Row> grid;
        // Uses the goods list read once in prepare, so each round times only the sheet and the
        // grid.
        for (const auto &r : ledgers::stocktakingSheet(*s->conn, s->goods, {})) {
            const ledgers::StockListGoods &g = r.goods;
            grid.push_back({g.spbm, g.spmc, g.spgg, g.spxh, g.spcd, g.sptm, g.jbdw, g.qckcsl,
                            g.qckcje, g.qccbjj, r.ph, r.scrq});
        }
        rows = intoModel({"spbm", "spmc", "spgg", "spxh", "spcd", "sptm", "jbdw", "qckcsl",
                          "qckcje", "qccbjj", "ph", "scrq"},
                         std::move(grid));
    }
    state.counters["rows"] = double(rows);
}

void registerSet(std::unique_ptr<Set> set)
{
    // prepare runs before any lambda is registered, so the picks exist when benchmarks start.
    prepare(*set);
    Set *s = set.get();
    // Every benchmark is registered under the set's name; the 1 is passed unchanged to addTimed.
    auto add = [&](const std::string &what, auto fn) { bench::addTimed(what, s->name, 1, fn); };
    add("Tkcmxz/median", [s](benchmark::State &st) { stockLedger(st, s, false); });
    add("Tkcmxz/busiest", [s](benchmark::State &st) { stockLedger(st, s, true); });
    add("Tkcmxz/rawReads/median", [s](benchmark::State &st) { stockLedgerReads(st, s, false); });
    add("Tkcmxz/rawReads/busiest", [s](benchmark::State &st) { stockLedgerReads(st, s, true); });
    add("Tkcmxz/busiest/window", [s](benchmark::State &st) { stockLedgerWindow(st, s); });
    add("limit/stockLedger/median", [s](benchmark::State &st) {
        bench::runLimit(st, [s] { return bench::limitStockLedger(*s->conn, s->medianGoods, Year); });
    });
    add("limit/stockLedger/busiest", [s](benchmark::State &st) {
        bench::runLimit(st, [s] { return bench::limitStockLedger(*s->conn, s->busiestGoods, Year); });
    });
    add("limit/stockLedgerPeriod/median", [s](benchmark::State &st) {
        bench::runLimit(st, [s] { return bench::limitStockLedgerPeriod(*s->conn, s->medianGoods, Year); });
    });
    add("limit/stockLedgerPeriod/busiest", [s](benchmark::State &st) {
        bench::runLimit(st, [s] { return bench::limitStockLedgerPeriod(*s->conn, s->busiestGoods, Year); });
    });
    // Registered only for SQLite sets; the backend check inside still guards direct calls.
    if (s->conn->backend() == db::Backend::Sqlite)
        add("Tkcmxz/busiest/sqliteCache", [s](benchmark::State &st) { stockLedgerDefaultCache(st, s); });
    // The ordered and sorted variants are registered next to each other, so the two are measured
    // in the same run.
    add("Tkcmxz/lines/busiest/orderedByDatabase",
        [s](benchmark::State &st) { periodLinesOrder(st, s, true); });
    add("Tkcmxz/lines/busiest/sortedInProgram",
        [s](benchmark::State &st) { periodLinesOrder(st, s, false); });
    add("dates/pattern", [s](benchmark::State &st) { dateReading(st, s, false); });
    add("dates/quick", [s](benchmark::State &st) { dateReading(st, s, true); });
    // which = 1 and which = 2 time the lines and the later sums on their own, next to the combined
    // reads registered above.
    add("Tkcmxz/lines/median", [s](benchmark::State &st) { stockLedgerReads(st, s, false, 1); });
    add("Tkcmxz/laterSums/median", [s](benchmark::State &st) { stockLedgerReads(st, s, false, 2); });
    add("Tkcmxz/lines/busiest", [s](benchmark::State &st) { stockLedgerReads(st, s, true, 1); });
    add("Tkcmxz/laterSums/busiest", [s](benchmark::State &st) { stockLedgerReads(st, s, true, 2); });
    add("Twtmxz", [s](benchmark::State &st) { consignmentLedger(st, s); });
    add("Tjjjcmxz", [s](benchmark::State &st) { loanLedger(st, s); });
    add("Tkcbj/sxbj", [s](benchmark::State &st) { alarms(st, s, QStringLiteral("sxbj")); });
    add("Tkcbj/xxbj", [s](benchmark::State &st) { alarms(st, s, QStringLiteral("xxbj")); });
    add("Tbqzcx", [s](benchmark::State &st) { shelfLife(st, s); });
    add("Tpczk", [s](benchmark::State &st) { stocktaking(st, s); });
    // Moving the unique_ptr leaves the Set where it is, so the pointer s captured by the lambdas
    // stays valid.
    sets().push_back(std::move(set));
}

} // namespace

int main(int argc, char **argv)
{
    // The offscreen choice is made before QApplication is built. The application object lives for
    // the whole of main, around every benchmark.
    bench::useOffscreenUnlessSet();
    QApplication app(argc, argv);
    // Every configured set is registered before Initialize and RunSpecifiedBenchmarks, so all
    // benchmarks exist when the run starts.
    bench::registerGeneratedSets<Set>(registerSet);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
