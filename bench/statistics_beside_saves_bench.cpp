// A year's goods sales by month (全年销售统计, read in parts at once on an SQLite file) run
// again and again, as an owner refreshing the screen does, while four workstations save
// 10-line sales through the document layer, each on its own connection. What matters is the
// file's log (<set>.db-wal): how large it grows while this goes on. A measurement to read,
// not a test. Prints
//     statistics beside saves: <s> s, <n> statistics (<ms> ms each), <saves> saves, <failed>
//     failed, log largest <MB> MB, at the end <MB> MB; set <MB> MB
// The length is JXC_BENCH_SECONDS (60 by default); the set first holds
// JXC_BENCH_SALES sales (2000 by default), dated in the year the statistic reads.
// JXC_BENCH_SAVES_ONLY=1 runs the workstations alone, nobody reading.
#include "bench_shop.h"
#include "db/db_error.h"
#include "generated_sets.h"
#include "statistics/goods_sales_statistics.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int Workstations = 4;

int setting(const char *name, int otherwise)
{
    const int n = qEnvironmentVariableIntValue(name);
    return n > 0 ? n : otherwise;
}

// One workstation: saves sales on its own connection until told to stop.
class Workstation
{
public:
    explicit Workstation(const testsupport::AccountSet &set)
        : m_thread([this, &set] { run(set); })
    {
    }
    ~Workstation() { stop(); }

    void stop()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
    }
    int saves() const { return m_saves; }
    int failed() const { return m_failed; }

private:
    void run(const testsupport::AccountSet &set)
    {
        try {
            std::unique_ptr<db::Connection> conn = set.openAnother();
            documents::DocumentService service(*conn, testsupport::drillSettings());
            while (!m_stop) {
                documents::Document sale = testsupport::drillDocument(service, 4, 10, 20);
                if (service.save(sale).saved())
                    ++m_saves;
                else
                    ++m_failed;
            }
        } catch (const std::exception &) {
            ++m_failed;
        }
    }

    std::atomic<bool> m_stop{false};
    std::atomic<int> m_saves{0};
    std::atomic<int> m_failed{0};
    std::thread m_thread;  // last: started once the rest is there
};

void statisticsBesideSaves(benchmark::State &state)
{
    if (!bench::useBackend(db::Backend::Sqlite)) {
        state.SkipWithError("no SQLite account set");
        return;
    }
    const double seconds = bench::runOnce() ? 1 : setting("JXC_BENCH_SECONDS", 60);
    const int sales = bench::runOnce() ? 50 : setting("JXC_BENCH_SALES", 2000);
    for (auto _ : state) {
        bench::Shop shop;
        testsupport::AccountSet &set = shop.set();
        for (int i = 0; i < sales; ++i) {
            documents::Document sale = shop.checkedSale();
            shop.service().save(sale);
        }
        const QString wal = set.path() + QStringLiteral("-wal");
        std::atomic<bool> done{false};
        std::atomic<qint64> largest{0};
        // The log's size looked at every few milliseconds.
        std::thread watcher([&] {
            while (!done) {
                largest = std::max<qint64>(largest, QFileInfo(wal).size());
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        });
        std::vector<std::unique_ptr<Workstation>> workstations;
        for (int i = 0; i < Workstations; ++i)
            workstations.push_back(std::make_unique<Workstation>(set));
        const int year = testsupport::DrillDate.year();
        const Clock::time_point start = Clock::now();
        int runs = 0;
        QString failure;
        const bool savesOnly = qEnvironmentVariableIntValue("JXC_BENCH_SAVES_ONLY") == 1;
        while (std::chrono::duration<double>(Clock::now() - start).count() < seconds) {
            if (savesOnly) {
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
                continue;
            }
            try {
                const auto s = statistics::MonthlySalesStatistics::read(
                    set.conn(), year, {}, ledgers::GroupStrategy::Logic);
                benchmark::DoNotOptimize(s.table.rowCount());
            } catch (const db::DbError &e) {
                failure = e.message();
                break;
            }
            ++runs;
        }
        const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
        int saves = 0;
        int failed = 0;
        for (auto &w : workstations) {
            w->stop();
            saves += w->saves();
            failed += w->failed();
        }
        done = true;
        watcher.join();
        const double mb = 1024.0 * 1024.0;
        const qint64 atEnd = QFileInfo(wal).size();
        state.counters["statistics"] = runs;
        state.counters["saves"] = saves;
        state.counters["log_largest_MB"] = double(largest) / mb;
        std::printf("statistics beside saves: %.0f s, %d statistics (%.0f ms each), %d saves, "
                    "%d failed, log largest %.1f MB, at the end %.1f MB; set %.1f MB\n",
                    elapsed, runs, runs ? 1000 * elapsed / runs : 0.0, saves, failed,
                    double(largest) / mb, double(atEnd) / mb,
                    double(QFileInfo(set.path()).size()) / mb);
        std::fflush(stdout);
        if (!failure.isEmpty())
            state.SkipWithError(qPrintable(failure));
        else if (failed > 0)
            state.SkipWithError("a save failed");
    }
}

BENCHMARK(statisticsBesideSaves)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
