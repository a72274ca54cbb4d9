// What importing a large POS data file costs in memory: a 50 MB file of valid sales is
// verified and imported into a fresh SQLite account set by a child process of its own, whose
// peak resident size it reports from the kernel's count. A measurement to read, not a test.
//
// And what a till that exchanges only by file costs each day after years: its file of 200,000
// sales (3 lines each) of which the set holds all but 500, verified and imported, on SQLite
// and PostgreSQL (JXC_PG_PORT), against the raw work in the same run: reading the file's
// bytes once with their MD5, and storing the 500 sales with plain INSERT statements in one
// transaction. Reported per run: years/<backend>: import s, raw read s, raw store s, ratio,
// and the machine's load.
#include "bench_shop.h"
#include "db/connection.h"
#include "pos/exchange/pos_data_file.h"
#include "support/account_fixture.h"
#include "support/till_file.h"
#include "till_data_file.h"

#include <QCryptographicHash>
#include <QElapsedTimer>

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

extern char **environ;

namespace {

constexpr qint64 TargetBytes = 50LL * 1024 * 1024;

// The largest resident size of this process since it started, in kB, as the kernel keeps
// it for its own memory (the parent's size at the spawn does not count here, unlike in the
// child's rusage).
long peakResidentKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    }
    return -1;
}

// The child: verifies and imports `file` into a fresh account set and writes its peak
// resident size (kB) to `report`; exit code 0 on success.
int importChild(const QString &file, const QString &report)
{
    testsupport::AccountSet set;
    bench::insertTillMasters(set.conn());
    pos::TPosDataInExport importer(file);
    const pos::TPosDataInExport::Verification v = importer.VerifyDataFile();
    if (!v.passed) {
        fprintf(stderr, "%s\n", qPrintable(v.message));
        return 2;
    }
    const pos::TPosDataInExport::ImportResult r = importer.ImportInvoices(set.conn());
    if (!r.refused.isEmpty())
        fprintf(stderr, "%s\n", qPrintable(r.refused));
    QFile out(report);
    if (out.open(QIODevice::WriteOnly))
        out.write(QByteArray::number(qlonglong(peakResidentKb())));
    return r.inserted > 0 && r.stampError.isEmpty() ? 0 : 3;
}

void BM_ImportPeakMemory(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("big.xml"));
    {
        QFile f(file);
        f.open(QIODevice::WriteOnly);
        f.write(bench::tillDataFile(TargetBytes));
    }
    const QByteArray path = file.toLocal8Bit();
    const QString reportFile = dir.filePath(QStringLiteral("peak.txt"));
    const QByteArray report = reportFile.toLocal8Bit();
    for (auto _ : state) {
        char self[] = "/proc/self/exe";
        char flag[] = "--import-child";
        char *argv[] = {self, flag, const_cast<char *>(path.constData()),
                        const_cast<char *>(report.constData()), nullptr};
        pid_t pid = 0;
        if (posix_spawn(&pid, self, nullptr, nullptr, argv, environ) != 0) {
            state.SkipWithError("cannot start the importing process");
            return;
        }
        int status = 0;
        waitpid(pid, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            fprintf(stderr, "status %d\n", status);
            state.SkipWithError("the import failed");
            return;
        }
        state.counters["file_MB"] = double(QFile(file).size()) / (1024 * 1024);
        QFile peak(reportFile);
        peak.open(QIODevice::ReadOnly);
        state.counters["peak_MB"] = peak.readAll().toDouble() / 1024;
    }
}
BENCHMARK(BM_ImportPeakMemory)->Iterations(1)->Unit(benchmark::kSecond);

// Processor time of this process so far, all its threads, user and system.
double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec
           + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

double loadAverage()
{
    QFile f(QStringLiteral("/proc/loadavg"));
    return f.open(QIODevice::ReadOnly) ? f.readAll().split(' ').value(0).toDouble() : -1;
}

// The 500 sales stored by hand: header, three lines and origin each, one transaction.
void rawStore(db::Connection &conn, qint64 firstId, int count)
{
    db::runInWriteTransaction(conn, [&] {
        for (qint64 id = firstId; id < firstId + count; ++id) {
            const QString number = QStringLiteral("XS-2026-12-01-%1").arg(id);
            conn.execute(QStringLiteral("INSERT INTO prindx (id, djlx, djbh, rq, dwbm, ckbm, jsr,"
                                        " zy, je, sfje, xjyhbm, zdr, djgs) VALUES"
                                        " (?, 4, ?, ?, 'C01', '01', 'E1', ?, 31.5, 31.5, 'A1', ?, ?)"),
                         {id, number, QDate(2026, 12, 1), QStringLiteral("门店零售"),
                          QStringLiteral("收银员"), QStringLiteral("自定义")});
            for (int hh = 1; hh <= 3; ++hh)
                conn.execute(QStringLiteral("INSERT INTO xsd (id, hh, spbm, sl, dj, je, zk, zkdj,"
                                            " zkje, hsdj, hsje, cbjj) VALUES"
                                            " (?, ?, ?, 3, 3.5, 10.5, 1, 3.5, 10.5, 3.5, 10.5, 2.25)"),
                             {id, hh, QStringLiteral("G%1").arg(hh)});
            conn.execute(QStringLiteral("INSERT INTO djly (zdbh, yid, id, ydjbh) VALUES (?, ?, ?, ?)"),
                         {QStringLiteral("MD01"), id, id, number});
        }
        return true;
    });
}

// `linesKept`: the set's origins keep the digests of their lines, as this program records
// them, and the held sales are told by their lines too; else as origins recorded before.
void BM_TillFileOfYears(benchmark::State &state, db::Backend backend, bool linesKept)
{
    constexpr qint64 Total = 200000;
    constexpr int Fresh = 500;
    if (!bench::useBackend(backend)) {
        state.SkipWithError("no PostgreSQL server (JXC_PG_PORT)");
        return;
    }
    const double load = loadAverage();
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("years.xml"));
    if (!testsupport::writeTillFile(file, QStringLiteral("MD01"), 1, Total, 3)) {
        state.SkipWithError("cannot write the file");
        return;
    }
    for (auto _ : state) {
        testsupport::AccountSet set;
        bench::insertTillMasters(set.conn());
        testsupport::insertImportedSales(set.conn(), QStringLiteral("MD01"), Total - Fresh, 3,
                                         QDate(2026, 12, 1), linesKept);
        testsupport::AccountSet rawSet;
        bench::insertTillMasters(rawSet.conn());
        testsupport::insertImportedSales(rawSet.conn(), QStringLiteral("MD01"), Total - Fresh, 3);

        QElapsedTimer timer;
        const double cpuBefore = cpuSeconds();
        timer.start();
        // As the sync dialog does: verified on the set it is for, then imported.
        pos::TPosDataInExport importer(file);
        importer.setReceivingSet(&set.conn());
        const auto verified = importer.VerifyDataFile();
        const auto imported = importer.ImportInvoices(set.conn());
        const double importSeconds = timer.nsecsElapsed() / 1e9;
        // Of all its threads: what the import costs the machine, whatever else runs on it.
        const double importCpu = cpuSeconds() - cpuBefore;
        if (!verified.passed || imported.inserted != Fresh) {
            state.SkipWithError(qPrintable(verified.message + imported.refused));
            return;
        }

        timer.restart();
        {
            QFile f(file);
            f.open(QIODevice::ReadOnly);
            QCryptographicHash md5(QCryptographicHash::Md5);
            while (!f.atEnd())
                md5.addData(f.read(1 << 20));
            benchmark::DoNotOptimize(md5.result());
        }
        const double readSeconds = timer.nsecsElapsed() / 1e9;
        timer.restart();
        rawStore(rawSet.conn(), Total - Fresh + 1, Fresh);
        const double storeSeconds = timer.nsecsElapsed() / 1e9;

        state.SetIterationTime(importSeconds);
        state.counters["file_MB"] = double(QFile(file).size()) / (1024 * 1024);
        state.counters["import_s"] = importSeconds;
        state.counters["raw_read_s"] = readSeconds;
        state.counters["raw_store_s"] = storeSeconds;
        state.counters["ratio"] = importSeconds / (readSeconds + storeSeconds);
        state.counters["import_cpu_s"] = importCpu;
        state.counters["load"] = load;
        fprintf(stderr, "years/%s%s: import %.2f s (%.2f s of processor), raw read %.2f s,"
                        " raw store %.2f s, ratio %.1f, load %.1f\n",
                backend == db::Backend::Postgres ? "postgres" : "sqlite",
                linesKept ? " (lines kept)" : "", importSeconds, importCpu,
                readSeconds, storeSeconds, importSeconds / (readSeconds + storeSeconds), load);
    }
}
BENCHMARK_CAPTURE(BM_TillFileOfYears, sqlite, db::Backend::Sqlite, false)
    ->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(BM_TillFileOfYears, postgres, db::Backend::Postgres, false)
    ->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(BM_TillFileOfYears, sqlite_lines_kept, db::Backend::Sqlite, true)
    ->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(BM_TillFileOfYears, postgres_lines_kept, db::Backend::Postgres, true)
    ->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc == 3 && std::strcmp(argv[1], "--write-small") == 0) {
        QFile f(QString::fromLocal8Bit(argv[2]));
        f.open(QIODevice::WriteOnly);
        f.write(bench::tillDataFile(3000));
        return 0;
    }
    if (argc == 4 && std::strcmp(argv[1], "--import-child") == 0)
        return importChild(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
