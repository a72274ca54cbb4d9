// What importing a large POS data file costs in memory: a 50 MB file of valid sales is
// verified and imported into a fresh SQLite account set by a child process of its own, whose
// peak resident size it reports from the kernel's count. A measurement to read, not a test.
#include "pos/pos_data_file.h"
#include "support/account_fixture.h"
#include "till_data_file.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <spawn.h>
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
