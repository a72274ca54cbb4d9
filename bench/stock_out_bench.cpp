// What the posting rules cost a sale: one transaction of a 10-line stock-out document on
// SQLite (the lines written and each posted out of stock) beside the same transaction
// writing the lines alone. The ratio of the two is printed after the runs.
#include "core/balance_postings.h"
#include "db/connection.h"
#include "support/account_fixture.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <stdexcept>
#include <string>

namespace {

constexpr int Lines = 10;

enum class Kind { RawLines, AverageGoods, BatchGoods };

// A fresh account set with ten goods of each cost method in stock in one warehouse.
class Shop
{
public:
    Shop()
    {
        db::Connection &c = m_set.conn();
        c.execute(QStringLiteral("INSERT INTO ckbm (ckbm, ckmc) VALUES ('CK001', '总仓')"));
        db::Transaction tx(c);
        for (int i = 1; i <= Lines; ++i) {
            for (const Kind kind : {Kind::AverageGoods, Kind::BatchGoods}) {
                const QString spbm = goods(kind, i);
                c.execute(QStringLiteral("INSERT INTO spbm (spbm, spmc, cbsf) VALUES (?, ?, ?)"),
                          {spbm, spbm,
                           kind == Kind::BatchGoods ? QStringLiteral("指定批次法")
                                                    : QStringLiteral("加权平均法")});
                core::StockIn(c, spbm, "CK001", "P1", QDate(2024, 1, 1), 2.5, 1e6);
            }
        }
        tx.commit();
    }

    static QString goods(Kind kind, int line)
    {
        return QStringLiteral("%1%2")
            .arg(kind == Kind::BatchGoods ? QStringLiteral("SB") : QStringLiteral("SP"))
            .arg(line, 5, 10, QLatin1Char('0'));
    }

    // One sale of `Lines` lines, quantity 1 each at the unit cost 2.5.
    void sell(Kind kind)
    {
        db::Connection &c = m_set.conn();
        db::Transaction tx(c);
        const qint64 id = ++m_lastId;
        for (int hh = 1; hh <= Lines; ++hh) {
            const QString spbm = goods(kind == Kind::BatchGoods ? Kind::BatchGoods
                                                                : Kind::AverageGoods, hh);
            c.execute(QStringLiteral("INSERT INTO xsd (id, hh, spbm, ph, scrq, sl, dj, je, cbjj) "
                                     "VALUES (?, ?, ?, ?, ?, 1, 4, 4, 2.5)"),
                      {id, hh, spbm, QStringLiteral("P1"), QDate(2024, 1, 1)});
            if (kind != Kind::RawLines
                && !core::StockOut(c, spbm, "CK001", "P1", QDate(2024, 1, 1), 2.5, 1)) {
                throw std::runtime_error("stock-out refused");
            }
        }
        tx.commit();
    }

private:
    testsupport::AccountSet m_set;
    qint64 m_lastId = 0;
};

void sale(benchmark::State &state, Kind kind)
{
    Shop shop;
    for (auto _ : state)
        shop.sell(kind);
    state.SetItemsProcessed(state.iterations() * Lines);
}

BENCHMARK_CAPTURE(sale, raw_line_insert, Kind::RawLines)->UseRealTime();
BENCHMARK_CAPTURE(sale, stock_out_average, Kind::AverageGoods)->UseRealTime();
BENCHMARK_CAPTURE(sale, stock_out_batch, Kind::BatchGoods)->UseRealTime();

// Console output as usual, and the time of each benchmark kept for the ratios.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &run : runs) {
            if (run.run_type == Run::RT_Iteration && !run.error_occurred)
                m_times[run.benchmark_name()] = run.GetAdjustedRealTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }

    void printRatios() const
    {
        const double raw = find("raw_line_insert");
        if (raw <= 0)
            return;
        for (const char *name : {"stock_out_average", "stock_out_batch"}) {
            const double t = find(name);
            if (t > 0)
                std::printf("%s / raw_line_insert: %.2f\n", name, t / raw);
        }
    }

private:
    double find(const std::string &suffix) const
    {
        for (const auto &[name, time] : m_times) {
            if (name.find(suffix) != std::string::npos)
                return time;
        }
        return 0;
    }

    std::map<std::string, double> m_times;
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatios();
    benchmark::Shutdown();
    return 0;
}
