// What the grid costs a list window: loading 100,000 rows from SQLite into the grid and
// sorting them by a Chinese name column and by an amount column.
#include "db/connection.h"
#include "ui/data_grid.h"

#include <QApplication>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr int Rows = 100000;

// Builds a 100,000-row table once in a temporary SQLite file and loads it into a grid on demand;
// m_dir is declared before m_conn so the directory exists when the constructor opens the file in
// it.
class BigTable
{
public:
    BigTable()
        : m_conn(db::Connection::openSqlite(m_dir.filePath(QStringLiteral("big.db"))))
    {
        // The recursive CTE counts i from 1 to Rows; spmc is one of four Chinese names followed by
        // i % 977, so sorting compares repeated non-ASCII text, and je is (i * 7919) % 100003 /
        // 100.0, e.g. 79.19 for i = 1.
        m_conn->execute(QStringLiteral(
            "create table big as "
            "with recursive n(i) as (select 1 union all select i + 1 from n where i < %1) "
            "select i as id, 'SP' || substr('00000' || i, -6) as spbm, "
            "case i % 4 when 0 then '苹果' when 1 then '香蕉' when 2 then '橙子' else '梨' end "
            "|| (i % 977) as spmc, (i * 7919) % 100003 / 100.0 as je, "
            "'2024-01-' || substr('0' || (i % 28 + 1), -2) as rq from n")
                            .arg(Rows));
    }

    void loadInto(ui::DataGrid &grid)
    {
        db::Rows q = m_conn->exec(QStringLiteral("select id, spbm, spmc, je, rq from big"));
        grid.load(q);
    }

private:
    QTemporaryDir m_dir;
    std::unique_ptr<db::Connection> m_conn;
};

// Built on first use, after main has created the QApplication, and shared by every bench.
BigTable &table()
{
    static BigTable t;
    return t;
}

void BM_GridLoad(benchmark::State &state)
{
    ui::DataGrid grid;
    grid.resize(900, 600);
    grid.show();
    for (auto _ : state) {
        table().loadInto(grid);
        // Lets the grid handle the events the load queued, so their cost is in the timing.
        QCoreApplication::processEvents();
    }
    state.counters["rows"] = grid.shownRowCount();
}
BENCHMARK(BM_GridLoad)->Unit(benchmark::kMillisecond);

void BM_GridSort(benchmark::State &state)
{
    const int column = int(state.range(0));
    ui::DataGrid grid;
    grid.resize(900, 600);
    grid.show();
    table().loadInto(grid);
    Qt::SortOrder order = Qt::AscendingOrder;
    for (auto _ : state) {
        grid.view()->sortByColumn(column, order);
        QCoreApplication::processEvents();
        // Alternates the order so no iteration asks for the order already in place.
        order = order == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
    }
}
// Column 2: the Chinese names; column 3: the amounts.
BENCHMARK(BM_GridSort)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // Keeps a platform the caller set, else offscreen so the benches run without a display; this
    // must happen before QApplication is constructed.
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen"
                                                                    : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
