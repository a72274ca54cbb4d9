// What importing a large POS data file costs in memory: a 50 MB file of valid sales is
// verified and imported into a fresh SQLite account set by a child process of its own, whose
// resident sizes it reports from the kernel's count: before the import, at its peak, after
// it and once the allocator gave its free memory back. A measurement to read, not a test.
//
// And what a till that exchanges only by file costs each day after years: its file of 200,000
// sales (3 lines each) of which the set holds all but 500, verified and imported, on SQLite
// and PostgreSQL (JXC_PG_PORT), against the raw work in the same run, on one thread: reading
// the file's bytes once with the crypto library's MD5 of the file and of the file marked
// imported, writing the file marked imported beside it (synced, put in place, the folder
// synced), reading the origins the set holds of the till with their facts and the digests
// of their lines, and storing the 500 sales with INSERT statements prepared once in one
// transaction, all through the database's own C library (libpq in pipeline mode on a
// server). Reported per run: years/<backend>: import s, raw read and stamp s, raw origins s,
// raw store s, ratio, and the machine's load. The set's origins are written straight into it
// (origins that came another way), or (daily) the set imported the day before's file, all
// but the 500, with this program, as a till that exchanges by file has it every day.
// JXC_BENCH_TILL_DOCUMENTS sets the files' sales instead.
#include "bench_shop.h"
#include "core/free_memory.h"
#include "db/connection.h"
#include "documents/received_documents.h"
#include "pos/exchange/pos_data_file.h"
#include "raw_server.h"
#include "raw_till_import.h"
#include "support/account_fixture.h"
#include "support/till_file.h"
#include "till_data_file.h"

#include <QElapsedTimer>

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <libpq-fe.h>
#include <openssl/evp.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>
#include <fcntl.h>
#include <spawn.h>
#include <unistd.h>
#include <sys/resource.h>
#include <sys/wait.h>

extern char **environ;

namespace {

using namespace rawtill;

constexpr qint64 TargetBytes = 50LL * 1024 * 1024;

// JXC_BENCH_TILL_DOCUMENTS: how many sales the files hold instead (0 when unset).
qint64 tillDocuments()
{
    return std::max(0, qEnvironmentVariableIntValue("JXC_BENCH_TILL_DOCUMENTS"));
}

// The largest resident size of this process since it started, in kB, as the kernel keeps
// it for its own memory (the parent's size at the spawn does not count here, unlike in the
// child's rusage).
long residentKb(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(int(qstrlen(field))).trimmed().split(' ').value(0).toLong();
    }
    return -1;
}
long peakResidentKb()
{
    return residentKb("VmHWM:");
}

// The child: verifies and imports `file` into a fresh account set and writes to `report`
// its resident sizes (kB): before the import, at its peak, after it (the importer gone) and
// once the allocator has given its free memory back, then the last two without the set's
// file mapped; exit code 0 on success.
int importChild(const QString &file, const QString &report)
{
    testsupport::AccountSet set;
    bench::insertTillMasters(set.conn());
    const long before = residentKb("VmRSS:");
    pos::TPosDataInExport::ImportResult r;
    {
        pos::TPosDataInExport importer(file);
        const pos::TPosDataInExport::Verification v = importer.VerifyDataFile();
        if (!v.passed) {
            fprintf(stderr, "%s\n", qPrintable(v.message));
            return 2;
        }
        r = importer.ImportInvoices(set.conn());
    }
    if (!r.refused.isEmpty())
        fprintf(stderr, "%s\n", qPrintable(r.refused));
    const long after = residentKb("VmRSS:");
    const long afterAnon = residentKb("RssAnon:");
    core::releaseFreeMemory();
    const long released = residentKb("VmRSS:");
    const long releasedAnon = residentKb("RssAnon:");
    QFile out(report);
    if (out.open(QIODevice::WriteOnly))
        out.write(QByteArray::number(qlonglong(before)) + ' '
                  + QByteArray::number(qlonglong(peakResidentKb())) + ' '
                  + QByteArray::number(qlonglong(after)) + ' '
                  + QByteArray::number(qlonglong(released)) + ' '
                  + QByteArray::number(qlonglong(afterAnon)) + ' '
                  + QByteArray::number(qlonglong(releasedAnon)));
    return r.inserted > 0 && r.stampError.isEmpty() ? 0 : 3;
}

// This program again with `flag`, the file and the report's file; its wait status, or -1
// when it could not be started.
int runChild(const char *flag, const QByteArray &file, const QByteArray &report)
{
    char self[] = "/proc/self/exe";
    QByteArray flagText(flag);
    char *argv[] = {self, flagText.data(), const_cast<char *>(file.constData()),
                    const_cast<char *>(report.constData()), nullptr};
    pid_t pid = 0;
    if (posix_spawn(&pid, self, nullptr, nullptr, argv, environ) != 0)
        return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    return status;
}

void BM_ImportPeakMemory(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("big.xml"));
    {
        QFile f(file);
        f.open(QIODevice::WriteOnly);
        f.write(bench::tillDataFile(TargetBytes, tillDocuments()));
    }
    const QByteArray path = file.toLocal8Bit();
    const QString reportFile = dir.filePath(QStringLiteral("peak.txt"));
    const QByteArray report = reportFile.toLocal8Bit();
    for (auto _ : state) {
        const int status = runChild("--import-child", path, report);
        if (status < 0) {
            state.SkipWithError("cannot start the importing process");
            return;
        }
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            fprintf(stderr, "status %d\n", status);
            state.SkipWithError("the import failed");
            return;
        }
        state.counters["file_MB"] = double(QFile(file).size()) / (1024 * 1024);
        QFile sizes(reportFile);
        sizes.open(QIODevice::ReadOnly);
        const QList<QByteArray> kb = sizes.readAll().split(' ');
        state.counters["before_MB"] = kb.value(0).toDouble() / 1024;
        state.counters["peak_MB"] = kb.value(1).toDouble() / 1024;
        state.counters["after_MB"] = kb.value(2).toDouble() / 1024;
        state.counters["released_MB"] = kb.value(3).toDouble() / 1024;
        // Of those two, the memory of the process's own (not the set's file mapped).
        state.counters["after_anon_MB"] = kb.value(4).toDouble() / 1024;
        state.counters["released_anon_MB"] = kb.value(5).toDouble() / 1024;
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

// Processor time of the calling thread so far.
double threadCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

double loadAverage()
{
    QFile f(QStringLiteral("/proc/loadavg"));
    return f.open(QIODevice::ReadOnly) ? f.readAll().split(' ').value(0).toDouble() : -1;
}


// `linesKept`: the set's origins keep the digests of their lines, and with `contentKept` of
// all the sales store, as this program records them, and the held sales are told by those
// too; else as origins recorded before. Those origins are written straight into the set, as
// origins that came another way than this till's files. `daily`: the set imported the file
// of the day before (all but the new sales) with this program instead, and remembers it, as
// a till that exchanges by file has it every day.
void BM_TillFileOfYears(benchmark::State &state, db::Backend backend, bool linesKept,
                        bool contentKept = false, bool daily = false)
{
    const qint64 Total = tillDocuments() > 0 ? tillDocuments() : 200000;
    const int Fresh = int(std::min<qint64>(500, Total / 2));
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
    const QString yesterday = dir.filePath(QStringLiteral("years-yesterday.xml"));
    if (daily && !testsupport::writeTillFile(yesterday, QStringLiteral("MD01"), 1, Total - Fresh, 3)) {
        state.SkipWithError("cannot write the file");
        return;
    }
    for (auto _ : state) {
        testsupport::AccountSet set;
        bench::insertTillMasters(set.conn());
        if (daily) {
            pos::TPosDataInExport before(yesterday);
            before.setReceivingSet(&set.conn());
            const auto verified = before.VerifyDataFile();
            const auto imported = verified.passed ? before.ImportInvoices(set.conn())
                                                  : pos::TPosDataInExport::ImportResult();
            if (!verified.passed || imported.inserted != Total - Fresh) {
                state.SkipWithError(qPrintable(verified.message + imported.refused));
                return;
            }
        } else {
            testsupport::insertImportedSales(set.conn(), QStringLiteral("MD01"), Total - Fresh, 3,
                                             QDate(2026, 12, 1), linesKept, contentKept);
        }
        testsupport::AccountSet rawSet;
        bench::insertTillMasters(rawSet.conn());
        testsupport::insertImportedSales(rawSet.conn(), QStringLiteral("MD01"), Total - Fresh, 3,
                                         QDate(2026, 12, 1), linesKept, contentKept);

        QElapsedTimer timer;
        const double cpuBefore = cpuSeconds();
        timer.start();
        // As the sync dialog does: verified on the set it is for, then imported.
        pos::TPosDataInExport importer(file);
        importer.setReceivingSet(&set.conn());
        const auto verified = importer.VerifyDataFile();
        const double verifySeconds = timer.nsecsElapsed() / 1e9;
        const int passedOver = importer.rememberedDocuments();
        const auto imported = importer.ImportInvoices(set.conn());
        const double importSeconds = timer.nsecsElapsed() / 1e9;
        // Of all its threads: what the import costs the machine, whatever else runs on it.
        const double importCpu = cpuSeconds() - cpuBefore;
        if (!verified.passed || imported.inserted != Fresh) {
            state.SkipWithError(qPrintable(verified.message + imported.refused));
            return;
        }

        const double rawCpuBefore = cpuSeconds();
        timer.restart();
        rawReadAndStamp(file, dir.filePath(QStringLiteral("years-stamped.xml")));
        const double readSeconds = timer.nsecsElapsed() / 1e9;
        timer.restart();
        const qint64 origins = backend == db::Backend::Postgres ? rawOriginsPostgres(rawSet.path())
                                                                : rawOriginsSqlite(rawSet.path());
        const double originsSeconds = timer.nsecsElapsed() / 1e9;
        if (origins != Total - Fresh) {
            state.SkipWithError("the raw set holds other origins");
            return;
        }
        timer.restart();
        if (backend == db::Backend::Postgres)
            rawStorePostgres(rawSet.path(), Total - Fresh + 1, Fresh);
        else
            rawStoreSqlite(rawSet.path(), Total - Fresh + 1, Fresh);
        const double storeSeconds = timer.nsecsElapsed() / 1e9;
        const double rawCpu = cpuSeconds() - rawCpuBefore;

        const double raw = readSeconds + originsSeconds + storeSeconds;
        state.SetIterationTime(importSeconds);
        state.counters["file_MB"] = double(QFile(file).size()) / (1024 * 1024);
        state.counters["import_s"] = importSeconds;
        state.counters["raw_read_s"] = readSeconds;
        state.counters["raw_origins_s"] = originsSeconds;
        state.counters["raw_store_s"] = storeSeconds;
        state.counters["ratio"] = importSeconds / raw;
        state.counters["import_cpu_s"] = importCpu;
        state.counters["load"] = load;
        state.counters["raw_cpu_s"] = rawCpu;
        state.counters["cpu_ratio"] = importCpu / rawCpu;
        state.counters["passed_over"] = passedOver;
        fprintf(stderr, "years/%s%s: import %.2f s (verification %.2f s, %.2f s of processor, %d"
                        " sales passed over as remembered), raw read"
                        " and stamp %.2f s, raw origins %.2f s, raw store %.2f s (raw %.2f s of"
                        " processor), ratio %.2f, processor ratio %.2f, load %.1f\n",
                backend == db::Backend::Postgres ? "postgres" : "sqlite",
                daily         ? " (imported the day before)"
                : contentKept ? " (lines and content kept)"
                : linesKept   ? " (lines kept)"
                              : "",
                importSeconds, verifySeconds, importCpu, passedOver, readSeconds,
                originsSeconds, storeSeconds, rawCpu, importSeconds / raw, importCpu / rawCpu, load);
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
BENCHMARK_CAPTURE(BM_TillFileOfYears, sqlite_content_kept, db::Backend::Sqlite, true, true)
    ->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(BM_TillFileOfYears, postgres_content_kept, db::Backend::Postgres, true, true)
    ->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(BM_TillFileOfYears, sqlite_daily, db::Backend::Sqlite, true, true, true)
    ->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(BM_TillFileOfYears, postgres_daily, db::Backend::Postgres, true, true, true)
    ->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

// A till's file that the set imported before, every sale of it (JXC_BENCH_TILL_DOCUMENTS,
// 5,000 by default, 3 lines each), imported again as the program imported it: verified and
// imported, none stored, against the raw work of the same run: the file's bytes read once
// with its MD5s and the file marked imported written (rawReadAndStamp), and the origins the
// set holds of the till read (with their digests).
void BM_TillFileKnown(benchmark::State &state, db::Backend backend)
{
    const qint64 total = tillDocuments() > 0 ? tillDocuments() : 5000;
    if (!bench::useBackend(backend)) {
        state.SkipWithError("no PostgreSQL server (JXC_PG_PORT)");
        return;
    }
    const double load = loadAverage();
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("known.xml"));
    const QString pristine = dir.filePath(QStringLiteral("pristine.xml"));
    if (!testsupport::writeTillFile(pristine, QStringLiteral("MD01"), 1, total, 3)) {
        state.SkipWithError("cannot write the file");
        return;
    }
    // Verified on the set it is for and imported, as the sync dialog does: the count stored.
    const auto import = [&](db::Connection &conn) {
        QFile::remove(file);
        QFile::copy(pristine, file);
        pos::TPosDataInExport importer(file);
        importer.setReceivingSet(&conn);
        const auto verified = importer.VerifyDataFile();
        const auto imported = importer.ImportInvoices(conn);
        return verified.passed && imported.refused.isEmpty() ? imported.inserted : -1;
    };
    for (auto _ : state) {
        testsupport::AccountSet set;
        bench::insertTillMasters(set.conn());
        if (import(set.conn()) != total) {
            state.SkipWithError("the first import failed");
            return;
        }
        QElapsedTimer timer;
        const double cpuBefore = cpuSeconds();
        timer.start();
        const int again = import(set.conn());
        const double importSeconds = timer.nsecsElapsed() / 1e9;
        const double importCpu = cpuSeconds() - cpuBefore;
        if (again != 0) {
            state.SkipWithError("the known sales were stored again");
            return;
        }

        const double rawCpuBefore = cpuSeconds();
        timer.restart();
        rawReadAndStamp(pristine, dir.filePath(QStringLiteral("known-stamped.xml")));
        const double readSeconds = timer.nsecsElapsed() / 1e9;
        timer.restart();
        const qint64 origins = backend == db::Backend::Postgres ? rawOriginsPostgres(set.path())
                                                                : rawOriginsSqlite(set.path());
        const double originsSeconds = timer.nsecsElapsed() / 1e9;
        const double rawCpu = cpuSeconds() - rawCpuBefore;
        if (origins != total) {
            state.SkipWithError("the set holds other origins");
            return;
        }
        const double raw = readSeconds + originsSeconds;
        state.SetIterationTime(importSeconds);
        state.counters["import_s"] = importSeconds;
        state.counters["import_cpu_s"] = importCpu;
        state.counters["raw_s"] = raw;
        state.counters["raw_cpu_s"] = rawCpu;
        state.counters["ratio"] = importSeconds / raw;
        state.counters["cpu_ratio"] = importCpu / rawCpu;
        state.counters["load"] = load;
        fprintf(stderr, "known/%s: %lld sales again, import %.3f s (%.3f s of processor), raw read"
                        " and stamp %.3f s, raw origins %.3f s (raw %.3f s of processor),"
                        " ratio %.2f, processor ratio %.2f, load %.1f\n",
                backend == db::Backend::Postgres ? "postgres" : "sqlite", qlonglong(total),
                importSeconds, importCpu, readSeconds, originsSeconds, rawCpu,
                importSeconds / raw, importCpu / rawCpu, load);
    }
}
BENCHMARK_CAPTURE(BM_TillFileKnown, sqlite, db::Backend::Sqlite)
    ->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(BM_TillFileKnown, postgres, db::Backend::Postgres)
    ->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

// The child of the all-new case: verifies `file` on a fresh set stocked with the masters and
// imports it, as the sync dialog does, and writes "seconds peak-kB inserted" to `report`;
// without a `report`, only verifies it (for looking into the verification alone).
int importNewChild(const QString &file, const QString &report)
{
    testsupport::AccountSet set;
    bench::insertTillMasters(set.conn());
    QElapsedTimer timer;
    const double cpuBefore = cpuSeconds();
    timer.start();
    pos::TPosDataInExport importer(file);
    importer.setReceivingSet(&set.conn());
    const double threadBefore = threadCpuSeconds();
    const auto verified = importer.VerifyDataFile();
    if (!verified.passed) {
        fprintf(stderr, "%s\n", qPrintable(verified.message));
        return 2;
    }
    const double verifySeconds = timer.nsecsElapsed() / 1e9, verifyCpu = cpuSeconds() - cpuBefore;
    const double verifyThread = threadCpuSeconds() - threadBefore;
    if (report.isEmpty()) {
        fprintf(stderr, "verification %.2f s (%.2f s of processor, %.2f s on this thread)\n",
                verifySeconds, verifyCpu, verifyThread);
        return 0;
    }
    const auto imported = importer.ImportInvoices(set.conn());
    const double seconds = timer.nsecsElapsed() / 1e9;
    // Where the time went: the storing thread is the one the import waits for.
    fprintf(stderr, "verification %.2f s (%.2f s of processor, %.2f s on this thread), import %.2f s"
                    " (%.2f s of processor, %.2f s on this thread)\n",
            verifySeconds, verifyCpu, verifyThread, seconds - verifySeconds,
            cpuSeconds() - cpuBefore - verifyCpu, threadCpuSeconds() - threadBefore - verifyThread);
    if (!imported.refused.isEmpty() || !imported.stampError.isEmpty()) {
        fprintf(stderr, "%s%s\n", qPrintable(imported.refused), qPrintable(imported.stampError));
        return 3;
    }
    QFile out(report);
    if (out.open(QIODevice::WriteOnly))
        out.write(QByteArray::number(seconds) + ' ' + QByteArray::number(qlonglong(peakResidentKb()))
                  + ' ' + QByteArray::number(imported.inserted) + ' '
                  + QByteArray::number(cpuSeconds() - cpuBefore));
    return 0;
}

// `count` sales stored by COPY on a server, a chunk at a time, on a fresh set stocked with the
// masters, after a checkpoint: the seconds it took, and in `cpu` this process's processor time.
double timedRawCopy(int count, double *cpu)
{
    testsupport::AccountSet copySet;
    bench::insertTillMasters(copySet.conn());
    bench::checkpointServer();
    const double cpuBefore = cpuSeconds();
    QElapsedTimer timer;
    timer.start();
    rawCopyPostgres(copySet.path(), 1, count);
    const double seconds = timer.nsecsElapsed() / 1e9;
    *cpu = cpuSeconds() - cpuBefore;
    return seconds;
}

// A till's whole history new to the receiving set (JXC_BENCH_TILL_DOCUMENTS sales, 200,000 by
// default, 3 lines each): verified and imported by a child process of its own, whose peak
// resident size it reports, against the raw work in the same run: the file's bytes read once
// with their MD5, and the sales stored with plain INSERT statements through the C libraries;
// on a server also by COPY, timed just before and just after the import.
void BM_TillFileAllNew(benchmark::State &state, db::Backend backend)
{
    const qint64 total = qEnvironmentVariableIsSet("JXC_BENCH_TILL_DOCUMENTS")
                             ? qEnvironmentVariableIntValue("JXC_BENCH_TILL_DOCUMENTS")
                             : 200000;
    if (!bench::useBackend(backend)) {
        state.SkipWithError("no PostgreSQL server (JXC_PG_PORT)");
        return;
    }
    const double load = loadAverage();
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("history.xml"));
    const QString pristine = dir.filePath(QStringLiteral("pristine.xml"));
    if (!testsupport::writeTillFile(pristine, QStringLiteral("MD01"), 1, total, 3)) {
        state.SkipWithError("cannot write the file");
        return;
    }
    const QString reportFile = dir.filePath(QStringLiteral("report.txt"));
    // On a server each timed phase starts with nothing changed still to be written, the
    // program's as each raw's: a checkpoint the server begins by itself (by time or by the
    // log's size) falls in whichever phase runs then.
    const auto settle = [backend] {
        if (backend == db::Backend::Postgres)
            bench::checkpointServer();
    };
    // On a server also the same rows by COPY, a chunk at a time: timed just before the
    // import and again just after it, and taken as the mean of the two. This machine's speed
    // drifts over the minute the case runs, by as much as a third: one raw a minute away
    // from the import measured the drift as much as the program.
    const auto copyRaw = [&total](double &seconds, double &cpu) {
        seconds = timedRawCopy(int(total), &cpu);
    };
    for (auto _ : state) {
        double copyBefore = 0, copyBeforeCpu = 0;
        if (backend == db::Backend::Postgres)
            copyRaw(copyBefore, copyBeforeCpu);
        // The import stamps the file: each run starts from the file as the till wrote it.
        QFile::remove(file);
        QFile::copy(pristine, file);
        const QByteArray path = file.toLocal8Bit(), report = reportFile.toLocal8Bit();
        settle();
        const int status = runChild("--import-new-child", path, report);
        if (status < 0) {
            state.SkipWithError("cannot start the importing process");
            return;
        }
        QFile reported(reportFile);
        reported.open(QIODevice::ReadOnly);
        const QList<QByteArray> values = reported.readAll().split(' ');
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || values.size() != 4
            || values.at(2).toLongLong() != total) {
            state.SkipWithError("the import failed");
            return;
        }
        const double importSeconds = values.at(0).toDouble();
        double copyAfter = 0, copyAfterCpu = 0;
        if (backend == db::Backend::Postgres)
            copyRaw(copyAfter, copyAfterCpu);

        QElapsedTimer timer;
        timer.start();
        {
            QFile f(pristine);
            f.open(QIODevice::ReadOnly);
            EVP_MD_CTX *md5 = EVP_MD_CTX_new();
            EVP_DigestInit_ex(md5, EVP_md5(), nullptr);
            while (!f.atEnd()) {
                const QByteArray piece = f.read(1 << 20);
                EVP_DigestUpdate(md5, piece.constData(), size_t(piece.size()));
            }
            unsigned char digest[EVP_MAX_MD_SIZE];
            unsigned int size = 0;
            EVP_DigestFinal_ex(md5, digest, &size);
            EVP_MD_CTX_free(md5);
            benchmark::DoNotOptimize(digest);
        }
        const double readSeconds = timer.nsecsElapsed() / 1e9;
        testsupport::AccountSet rawSet;
        bench::insertTillMasters(rawSet.conn());
        settle();
        double rawCpu = cpuSeconds();
        timer.restart();
        if (backend == db::Backend::Postgres)
            rawStorePostgres(rawSet.path(), 1, int(total));
        else
            rawStoreSqlite(rawSet.path(), 1, int(total));
        const double storeSeconds = timer.nsecsElapsed() / 1e9;
        rawCpu = cpuSeconds() - rawCpu;
        const double copySeconds = (copyBefore + copyAfter) / 2;
        const double copyCpu = (copyBeforeCpu + copyAfterCpu) / 2;

        const double ratio = importSeconds / (readSeconds + storeSeconds);
        state.SetIterationTime(importSeconds);
        state.counters["file_MB"] = double(QFile(pristine).size()) / (1024 * 1024);
        state.counters["peak_MB"] = values.at(1).toDouble() / 1024;
        state.counters["import_s"] = importSeconds;
        state.counters["raw_read_s"] = readSeconds;
        state.counters["raw_store_s"] = storeSeconds;
        state.counters["ratio"] = ratio;
        state.counters["load"] = load;
        state.counters["import_cpu_s"] = values.at(3).toDouble();
        state.counters["raw_cpu_s"] = rawCpu;
        fprintf(stderr, "all-new/%s: %lld sales, import %.2f s (%.2f s of processor, peak %.0f MB),"
                        " raw read %.2f s, raw store %.2f s (%.2f s of processor), ratio %.2f, load %.1f\n",
                backend == db::Backend::Postgres ? "postgres" : "sqlite", qlonglong(total),
                importSeconds, values.at(3).toDouble(), values.at(1).toDouble() / 1024, readSeconds,
                storeSeconds, rawCpu, ratio, load);
        if (backend == db::Backend::Postgres) {
            const double copyRatio = importSeconds / (readSeconds + copySeconds);
            state.counters["raw_copy_s"] = copySeconds;
            state.counters["copy_ratio"] = copyRatio;
            fprintf(stderr, "all-new/postgres: raw store by COPY %.2f s before and %.2f s after"
                            " (%.2f s of processor), ratio to their mean %.2f\n",
                    copyBefore, copyAfter, copyCpu, copyRatio);
        }
    }
}
BENCHMARK_CAPTURE(BM_TillFileAllNew, sqlite, db::Backend::Sqlite)
    ->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(BM_TillFileAllNew, postgres, db::Backend::Postgres)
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
    // For profiling by hand: the raw store alone, and a till's file of any size.
    if (argc == 3 && std::strcmp(argv[1], "--raw-store") == 0) {
        testsupport::AccountSet rawSet;
        bench::insertTillMasters(rawSet.conn());
        QElapsedTimer timer;
        timer.start();
        rawStoreSqlite(rawSet.path(), 1, std::atoi(argv[2]));
        fprintf(stderr, "raw store %.3f s\n", timer.nsecsElapsed() / 1e9);
        return 0;
    }
    // The same by COPY on a server (JXC_TEST_BACKEND=postgres), a chunk at a time.
    if (argc == 3 && std::strcmp(argv[1], "--raw-copy") == 0) {
        double cpu = 0;
        fprintf(stderr, "raw copy %.3f s\n", timedRawCopy(std::atoi(argv[2]), &cpu));
        return 0;
    }
    // The verification of a till's file alone, on a fresh set stocked with the masters.
    if (argc == 3 && std::strcmp(argv[1], "--verify-new") == 0)
        return importNewChild(QString::fromLocal8Bit(argv[2]), QString());
    if (argc == 4 && std::strcmp(argv[1], "--write-till") == 0)
        return testsupport::writeTillFile(QString::fromLocal8Bit(argv[2]), QStringLiteral("MD01"), 1,
                                          std::atoll(argv[3]), 3) ? 0 : 1;
    if (argc == 4 && std::strcmp(argv[1], "--import-child") == 0)
        return importChild(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    if (argc == 4 && std::strcmp(argv[1], "--import-new-child") == 0)
        return importNewChild(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
