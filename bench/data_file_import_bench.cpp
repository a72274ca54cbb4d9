// What importing a large POS data file costs in memory: a 50 MB file of valid sales is
// verified and imported into a fresh SQLite account set by a child process of its own, whose
// peak resident size it reports from the kernel's count. A measurement to read, not a test.
#include "pos/data_file_xml.h"
#include "pos/integrity_code.h"
#include "pos/pos_data_file.h"
#include "pos/transfer_documents.h"
#include "db/schema.h"
#include "support/account_fixture.h"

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

// Attributes of a row: every column of `table`, empty unless `values` names it.
void addRow(pos::XmlElement &parent, const QString &name, const db::TableDef &table,
            const QHash<QString, QString> &values)
{
    pos::XmlElement &e = parent.add(name);
    for (const db::ColumnDef &c : table.columns)
        e.attributes.append({c.name, values.value(c.name.toLower())});
}

// A file of sales of three lines each, as the export writes them, of about `bytes`.
QByteArray bigFile(qint64 bytes)
{
    pos::XmlElement root(QStringLiteral("POSDATA"));
    pos::XmlElement &info = root.add(QStringLiteral("Info"));
    info.add(QStringLiteral("CreateDate"), QStringLiteral("2026-12-01"));
    info.add(QStringLiteral("SiteID"), QStringLiteral("S01"));
    info.add(QStringLiteral("Completed"), QStringLiteral("False"));
    root.add(QStringLiteral("Contents"));
    pos::XmlElement &contents = *root.child(QStringLiteral("Contents"));
    // One document's share of the file, measured on the first.
    const qint64 overhead = pos::writeXmlDocument(root).size();
    qint64 perDocument = 0;
    for (qint64 id = 1;; ++id) {
        addRow(contents, QStringLiteral("Invoice"), pos::headerTableDef(),
               {{"id", QString::number(id)},
                {"djlx", "4"},
                {"djbh", QStringLiteral("XS-2026-12-01-%1").arg(id)},
                {"rq", "2026-12-01"},
                {"dwbm", "C01"},
                {"ckbm", "01"},
                {"jsr", "E1"},
                {"zy", QStringLiteral("门店零售 第%1单").arg(id)},
                {"je", "31.5"},
                {"sfje", "31.5"},
                {"ye", "0"},
                {"xjyhbm", "A1"},
                {"zdr", QStringLiteral("收银员")},
                {"djgs", QStringLiteral("自定义")}});
        pos::XmlElement &invoice = contents.children.back();
        for (int hh = 1; hh <= 3; ++hh)
            addRow(invoice, QStringLiteral("Item"), pos::lineTableDef(),
                   {{"id", QString::number(id)},
                    {"hh", QString::number(hh)},
                    {"spbm", QStringLiteral("G%1").arg(hh)},
                    {"sl", "3"},
                    {"dj", "3.5"},
                    {"je", "10.5"},
                    {"zk", "1"},
                    {"zkdj", "3.5"},
                    {"zkje", "10.5"},
                    {"hsdj", "3.5"},
                    {"hsje", "10.5"},
                    {"bz", QStringLiteral("第%1行").arg(hh)},
                    {"cbjj", "2.25"}});
        if (id == 1)
            perDocument = pos::writeXmlDocument(root).size() - overhead;
        if (id * perDocument >= bytes)
            break;
    }
    // `info` moved when Contents was added.
    const QByteArray code = pos::integrityCode(pos::writeXmlDocument(root), pos::DefaultIntegrityKey);
    root.child(QStringLiteral("Info"))->add(QStringLiteral("Hase"), QString::fromLatin1(code));
    return pos::writeXmlDocument(root);
}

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
    // The masters the documents name: the import looks every code up.
    for (const char *sql : {"INSERT INTO wldwbm (dwbm, dwmc) VALUES ('C01', '零售客户')",
                            "INSERT INTO ckbm (ckbm, ckmc) VALUES ('01', '门店')",
                            "INSERT INTO ygbm (YGBM, YGMC) VALUES ('E1', '收银员')",
                            "INSERT INTO xjyhbm (bm, mc) VALUES ('A1', '现金')",
                            "INSERT INTO spbm (spbm, spmc) VALUES ('G1', '商品一')",
                            "INSERT INTO spbm (spbm, spmc) VALUES ('G2', '商品二')",
                            "INSERT INTO spbm (spbm, spmc) VALUES ('G3', '商品三')"})
        set.conn().execute(QString::fromUtf8(sql));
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
        f.write(bigFile(TargetBytes));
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
        f.write(bigFile(3000));
        return 0;
    }
    if (argc == 4 && std::strcmp(argv[1], "--import-child") == 0)
        return importChild(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
