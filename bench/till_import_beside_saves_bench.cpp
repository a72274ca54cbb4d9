// A large till data file imported into the central set while 8 workstations save there: each
// workstation a thread with its own connection, saving ordinary 10-line sales through the
// document layer in a loop, first for two seconds alone, then for the whole import. What a
// shop feels is how long each save takes, its wait for the write lock included: the longest
// and the 99th percentile are kept apart for the two seconds alone and for the import. A
// measurement to read, not a test. Prints
//     till import <backend>: <n> documents (<m> MB) in <s> s (<v> s verifying), 8 workstations:
//     <saves> saves (<n>/s, alone <n>/s), <failed> failed, longest save <ms> ms (alone <ms> ms),
//     99% within <ms> ms (alone <ms> ms)
// Runs on SQLite and, when JXC_PG_PORT names a test server, on PostgreSQL. The number of
// documents is JXC_BENCH_TILL_DOCUMENTS (60000 by default).
#include "bench_shop.h"
#include "db/db_error.h"
#include "pos/exchange/pos_data_file.h"
#include "till_data_file.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int Workstations = 8;
// How long the workstations save before the import begins.
constexpr double AloneSeconds = 2;

qint64 tillDocuments()
{
    const qint64 n = qEnvironmentVariableIntValue("JXC_BENCH_TILL_DOCUMENTS");
    return n > 0 ? n : 60000;
}

// The saves of one phase: how long each took, and the ones that failed.
struct SaveTimes
{
    std::vector<double> ms;
    int failed = 0;
    QString firstFailure;

    void add(const SaveTimes &other)
    {
        ms.insert(ms.end(), other.ms.begin(), other.ms.end());
        failed += other.failed;
        if (firstFailure.isEmpty())
            firstFailure = other.firstFailure;
    }
    double longest() const { return ms.empty() ? 0 : *std::max_element(ms.begin(), ms.end()); }
    double percentile(double p) const
    {
        if (ms.empty())
            return 0;
        std::vector<double> sorted = ms;
        std::sort(sorted.begin(), sorted.end());
        return sorted[std::min(sorted.size() - 1, size_t(p * double(sorted.size())))];
    }
};

// One workstation: saves sales on its own connection until told to stop, booking each
// save on the phase it began in (0 alone, 1 beside the import).
class Workstation
{
public:
    Workstation(const testsupport::AccountSet &set, const std::atomic<int> &phase)
        : m_thread([this, &set, &phase] { run(set, phase); })
    {
    }
    ~Workstation() { stop(); }

    void stop()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
    }
    const SaveTimes &times(int phase) const { return m_times[phase]; }
    int saves() const { return m_saves; }

private:
    void run(const testsupport::AccountSet &set, const std::atomic<int> &phase)
    {
        std::unique_ptr<db::Connection> conn;
        try {
            conn = set.openAnother();
        } catch (const db::DbError &e) {
            m_times[0].failed = 1;
            m_times[0].firstFailure = e.message();
            return;
        }
        documents::DocumentService service(*conn, testsupport::drillSettings());
        while (!m_stop) {
            const int at = phase.load();
            SaveTimes &times = m_times[at];
            QString failure;
            const Clock::time_point start = Clock::now();
            try {
                documents::Document sale = testsupport::drillDocument(service, 4, 10, 20);
                const documents::SaveResult r = service.save(sale);
                if (!r.saved())
                    failure = r.message;
            } catch (const db::DbError &e) {
                failure = e.message();
            } catch (const std::exception &e) {
                failure = QString::fromLocal8Bit(e.what());
            }
            times.ms.push_back(
                std::chrono::duration<double, std::milli>(Clock::now() - start).count());
            ++m_saves;
            if (!failure.isEmpty()) {
                ++times.failed;
                if (times.firstFailure.isEmpty())
                    times.firstFailure = failure;
            }
        }
    }

    SaveTimes m_times[2];
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_saves{0};
    std::thread m_thread;  // last: started once the rest is there
};

void importBesideSaves(benchmark::State &state, db::Backend backend)
{
    if (!bench::useBackend(backend)) {
        state.SkipWithError("no PostgreSQL test server (JXC_PG_PORT)");
        return;
    }
    const char *name = backend == db::Backend::Sqlite ? "sqlite" : "postgres";
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("till.xml"));
    const qint64 documents = tillDocuments();
    {
        QFile f(file);
        if (!f.open(QIODevice::WriteOnly)
            || f.write(bench::tillDataFile(0, documents, 3)) < 0) {
            state.SkipWithError("cannot write the data file");
            return;
        }
    }

    for (auto _ : state) {
        bench::Shop shop;
        testsupport::AccountSet &set = shop.set();
        bench::insertTillMasters(set.conn());

        std::atomic<int> phase{0};
        std::vector<std::unique_ptr<Workstation>> workstations;
        for (int i = 0; i < Workstations; ++i)
            workstations.push_back(std::make_unique<Workstation>(set, phase));
        std::this_thread::sleep_for(std::chrono::duration<double>(AloneSeconds));

        phase = 1;
        const Clock::time_point start = Clock::now();
        pos::TPosDataInExport importer(file);
        const pos::TPosDataInExport::Verification v = importer.VerifyDataFile();
        const double verifySeconds =
            std::chrono::duration<double>(Clock::now() - start).count();
        pos::TPosDataInExport::ImportResult r;
        QString importError;
        if (!v.passed) {
            importError = v.message;
        } else {
            try {
                r = importer.ImportInvoices(set.conn());
                importError = r.refused;
            } catch (const db::DbError &e) {
                importError = e.message();
            }
        }
        const double importSeconds = std::chrono::duration<double>(Clock::now() - start).count();
        for (auto &w : workstations)
            w->stop();

        SaveTimes alone, beside;
        int saves = 0;
        for (const auto &w : workstations) {
            alone.add(w->times(0));
            beside.add(w->times(1));
            saves += w->saves();
        }
        state.counters["documents"] = r.inserted;
        state.counters["import_s"] = importSeconds;
        state.counters["saves"] = saves;
        state.counters["failed"] = alone.failed + beside.failed;
        state.counters["longest_ms"] = beside.longest();
        const double fileMb = double(QFile(file).size()) / (1024 * 1024);
        std::printf("till import %s: %d documents (%.1f MB) in %.1f s (%.1f s verifying), "
                    "%d workstations: %d saves (%.0f/s, alone %.0f/s), %d failed, longest save "
                    "%.0f ms (alone %.0f ms), 99%% within %.0f ms (alone %.0f ms)\n",
                    name, r.inserted, fileMb, importSeconds, verifySeconds, Workstations, saves,
                    double(beside.ms.size()) / importSeconds,
                    double(alone.ms.size()) / AloneSeconds, alone.failed + beside.failed,
                    beside.longest(), alone.longest(), beside.percentile(0.99),
                    alone.percentile(0.99));
        if (!importError.isEmpty())
            std::printf("  import: %s\n", qPrintable(importError));
        if (!beside.firstFailure.isEmpty() || !alone.firstFailure.isEmpty())
            std::printf("  first failed save: %s\n",
                        qPrintable(beside.firstFailure.isEmpty() ? alone.firstFailure
                                                                 : beside.firstFailure));
        std::fflush(stdout);
        if (!importError.isEmpty() || r.inserted != documents)
            state.SkipWithError("the import did not store every document");
    }
}

BENCHMARK_CAPTURE(importBesideSaves, sqlite, db::Backend::Sqlite)
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(importBesideSaves, postgres, db::Backend::Postgres)
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kSecond);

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
