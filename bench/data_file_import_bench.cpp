// What importing a large POS data file costs in memory: a 50 MB file of valid sales is
// verified and imported into a fresh SQLite account set by a child process of its own, whose
// peak resident size it reports from the kernel's count. A measurement to read, not a test.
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
#include "db/connection.h"
#include "documents/received_documents.h"
#include "pos/exchange/pos_data_file.h"
#include "raw_server.h"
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

constexpr qint64 TargetBytes = 50LL * 1024 * 1024;

// JXC_BENCH_TILL_DOCUMENTS: how many sales the files hold instead (0 when unset).
qint64 tillDocuments()
{
    return std::max(0, qEnvironmentVariableIntValue("JXC_BENCH_TILL_DOCUMENTS"));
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

// The sales' rows stored by hand: header, three lines and origin each, every column the
// import stores for them (those the file leaves empty as the import stores them), the
// origin with the digest of the sale's lines that the import records.
const char *const RawHeader = "INSERT INTO prindx (id, djlx, djbh, rq, dwbm, ckbm, jsr, zy, je, sfje,"
                              " ye, kpje, xjyhbm, zdr, hcbz, hcd, dzbz, djgs, UpLoadFlag, hh, dj)"
                              " VALUES ($1, 4, $2, $3, 'C01', '01', 'E1', $4, 31.5, 31.5, 0, 0,"
                              " 'A1', $5, 0, 0, 0, $6, 0, 0, 0.0)";
const char *const RawLine = "INSERT INTO xsd (id, hh, spbm, ph, sl, dj, je, zk, zkdj, zkje, sll, sj,"
                            " hsdj, hsje, kpje, cbjj, yyid, yyhh) VALUES ($1, $2, $3, '', 3, 3.5,"
                            " 10.5, 1, 3.5, 10.5, 0, 0, 3.5, 10.5, 0, 2.25, 0, 0)";
const char *const RawOrigin = "INSERT INTO djly (zdbh, yid, id, ydjbh, ztid, mxzy)"
                              " VALUES ('MD01', $1, $1, $2, '', $3)";

// The values of sale `id`'s rows, as text: its lines' digest the one the program records
// for their goods, quantities, prices and amounts.
struct RawSaleValues
{
    std::string id, number, lines;
    std::string goods[3];
    RawSaleValues(qint64 sale)
        : id(std::to_string(sale)), number("XS-2026-12-01-" + id)
    {
        documents::LinesDigest digest;
        for (int hh = 1; hh <= 3; ++hh) {
            goods[hh - 1] = "G" + std::to_string(hh);
            digest.addFolded(QByteArrayView(goods[hh - 1].data(), qsizetype(goods[hh - 1].size())),
                             3, 3.5, 10.5);
        }
        lines = digest.result().toStdString();
    }
};

// How many sales the program stores per transaction: the raw counterparts commit as often.
constexpr int RawChunk = pos::TPosDataInExport::DefaultChunkDocuments;

// Through SQLite's C library on the set's file, with the program's page cache and memory
// map, statements prepared once, a transaction per RawChunk sales: those before the last
// commit without waiting for the disk, the last one waits for everything, as the program's.
void rawStoreSqlite(const QString &file, qint64 firstId, int count)
{
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(file.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
        throw std::runtime_error("cannot open the raw set");
    sqlite3_busy_timeout(db, 10000);
    const auto run = [db](const char *sql) {
        if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(db));
    };
    const auto prepare = [db](const char *sql) {
        sqlite3_stmt *s = nullptr;
        if (sqlite3_prepare_v2(db, sql, -1, &s, nullptr) != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(db));
        return s;
    };
    const auto step = [db](sqlite3_stmt *s) {
        if (sqlite3_step(s) != SQLITE_DONE)
            throw std::runtime_error(sqlite3_errmsg(db));
        sqlite3_reset(s);
    };
    const std::string settings = "PRAGMA mmap_size=" + std::to_string(db::Connection::SqliteMapBytes)
                                 + "; PRAGMA cache_size="
                                 + std::to_string(db::Connection::SqliteCacheKib);
    run(settings.c_str());
    sqlite3_stmt *header = prepare(RawHeader);
    sqlite3_stmt *line = prepare(RawLine);
    sqlite3_stmt *origin = prepare(RawOrigin);
    const std::string memo = "门店零售", clerk = "收银员", format = "自定义";
    const qint64 end = firstId + count;
    for (qint64 id = firstId; id < end; ++id) {
        if ((id - firstId) % RawChunk == 0) {
            run(end - id <= RawChunk ? "PRAGMA synchronous=FULL" : "PRAGMA synchronous=NORMAL");
            run("BEGIN IMMEDIATE");
        }
        const RawSaleValues v(id);
        sqlite3_bind_int64(header, 1, id);
        sqlite3_bind_text(header, 2, v.number.c_str(), int(v.number.size()), SQLITE_STATIC);
        sqlite3_bind_text(header, 3, "2026-12-01", -1, SQLITE_STATIC);
        sqlite3_bind_text(header, 4, memo.c_str(), int(memo.size()), SQLITE_STATIC);
        sqlite3_bind_text(header, 5, clerk.c_str(), int(clerk.size()), SQLITE_STATIC);
        sqlite3_bind_text(header, 6, format.c_str(), int(format.size()), SQLITE_STATIC);
        step(header);
        for (int hh = 1; hh <= 3; ++hh) {
            sqlite3_bind_int64(line, 1, id);
            sqlite3_bind_int(line, 2, hh);
            sqlite3_bind_text(line, 3, v.goods[hh - 1].c_str(), -1, SQLITE_STATIC);
            step(line);
        }
        sqlite3_bind_int64(origin, 1, id);
        sqlite3_bind_text(origin, 2, v.number.c_str(), int(v.number.size()), SQLITE_STATIC);
        sqlite3_bind_text(origin, 3, v.lines.c_str(), int(v.lines.size()), SQLITE_STATIC);
        step(origin);
        if ((id - firstId + 1) % RawChunk == 0 || id + 1 == end)
            run("COMMIT");
    }
    for (sqlite3_stmt *s : {header, line, origin})
        sqlite3_finalize(s);
    sqlite3_close(db);
}

// Through libpq on a connection of its own: statements prepared once, sent in pipeline
// mode, committed and their results read back after each RawChunk sales, as the program
// commits its chunks: in one transaction the server keeps every version of each day's counter row
// (djbhjs), which each sale's row updates, and every update walks them all.
void rawStorePostgres(const QString &database, qint64 firstId, int count)
{
    PGconn *pg = bench::connectRaw(database);
    const auto fail = [pg] { throw std::runtime_error(PQerrorMessage(pg)); };
    if (PQenterPipelineMode(pg) != 1)
        fail();
    int expected = 0;
    const auto text = [&](const char *sql) {
        if (!PQsendQueryParams(pg, sql, 0, nullptr, nullptr, nullptr, nullptr, 0))
            fail();
        ++expected;
    };
    const auto prepared = [&](const char *name, std::initializer_list<const char *> values) {
        const std::vector<const char *> v(values);
        if (!PQsendQueryPrepared(pg, name, int(v.size()), v.data(), nullptr, nullptr, 0))
            fail();
        ++expected;
    };
    // Each statement's result sent since the last sync, then the end of its results; the
    // sync's own at the end.
    const auto readBack = [&] {
        if (PQpipelineSync(pg) != 1)
            fail();
        for (; expected > 0; --expected) {
            PGresult *r = PQgetResult(pg);
            const ExecStatusType status = PQresultStatus(r);
            const std::string error = PQresultErrorMessage(r);
            PQclear(r);
            if (status != PGRES_COMMAND_OK)
                throw std::runtime_error(error);
            if (PQgetResult(pg) != nullptr)
                throw std::runtime_error("a statement gave more than one result");
        }
        PGresult *sync = PQgetResult(pg);
        const bool synced = PQresultStatus(sync) == PGRES_PIPELINE_SYNC;
        PQclear(sync);
        if (!synced)
            throw std::runtime_error("the pipeline did not end");
    };
    for (const auto &[name, sql] : {std::pair{"h", RawHeader}, {"l", RawLine}, {"o", RawOrigin}}) {
        if (!PQsendPrepare(pg, name, sql, 0, nullptr))
            fail();
        ++expected;
    }
    text("BEGIN");
    for (qint64 id = firstId; id < firstId + count; ++id) {
        const RawSaleValues v(id);
        prepared("h", {v.id.c_str(), v.number.c_str(), "2026-12-01", "门店零售", "收银员", "自定义"});
        for (int hh = 1; hh <= 3; ++hh)
            prepared("l", {v.id.c_str(), std::to_string(hh).c_str(), v.goods[hh - 1].c_str()});
        prepared("o", {v.id.c_str(), v.number.c_str(), v.lines.c_str()});
        if ((id - firstId + 1) % RawChunk == 0) {
            text("COMMIT");
            readBack();
            text("BEGIN");
        }
    }
    text("COMMIT");
    readBack();
    PQexitPipelineMode(pg);
    PQfinish(pg);
}

// Through libpq on a connection of its own, each RawChunk sales in a transaction of their
// own, each table's rows of the chunk sent by one COPY in the text form: the plainest fast
// way to a server.
void rawCopyPostgres(const QString &database, qint64 firstId, int count)
{
    PGconn *pg = bench::connectRaw(database);
    const auto fail = [pg] { throw std::runtime_error(PQerrorMessage(pg)); };
    const auto run = [&](const char *sql) {
        PGresult *r = PQexec(pg, sql);
        const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK;
        PQclear(r);
        if (!ok)
            fail();
    };
    const auto copy = [&](const char *sql, const std::string &rows) {
        PGresult *r = PQexec(pg, sql);
        const bool started = PQresultStatus(r) == PGRES_COPY_IN;
        PQclear(r);
        if (!started || PQputCopyData(pg, rows.data(), int(rows.size())) != 1
            || PQputCopyEnd(pg, nullptr) != 1)
            fail();
        r = PQgetResult(pg);
        const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK;
        PQclear(r);
        while ((r = PQgetResult(pg)))
            PQclear(r);
        if (!ok)
            fail();
    };
    std::string headers, lines, origins;
    const qint64 end = firstId + count;
    for (qint64 from = firstId; from < end; from += RawChunk) {
        headers.clear();
        lines.clear();
        origins.clear();
        for (qint64 id = from; id < std::min(end, from + RawChunk); ++id) {
            const RawSaleValues v(id);
            headers += v.id + "\t4\t" + v.number
                       + "\t2026-12-01\tC01\t01\tE1\t门店零售\t31.5\t31.5\t0\t0\tA1\t收银员\t0\t0"
                         "\t0\t自定义\t0\t0\t0.0\n";
            for (int hh = 1; hh <= 3; ++hh) {
                lines += v.id + '\t' + std::to_string(hh) + '\t' + v.goods[hh - 1]
                         + "\t\t3\t3.5\t10.5\t1\t3.5\t10.5\t0\t0\t3.5\t10.5\t0\t2.25\t0\t0\n";
            }
            origins += "MD01\t" + v.id + '\t' + v.id + '\t' + v.number + "\t\t" + v.lines + '\n';
        }
        run("BEGIN");
        copy("COPY prindx (id, djlx, djbh, rq, dwbm, ckbm, jsr, zy, je, sfje, ye, kpje, xjyhbm, zdr,"
             " hcbz, hcd, dzbz, djgs, UpLoadFlag, hh, dj) FROM STDIN",
             headers);
        copy("COPY xsd (id, hh, spbm, ph, sl, dj, je, zk, zkdj, zkje, sll, sj, hsdj, hsje, kpje,"
             " cbjj, yyid, yyhh) FROM STDIN",
             lines);
        copy("COPY djly (zdbh, yid, id, ydjbh, ztid, mxzy) FROM STDIN", origins);
        run("COMMIT");
    }
    PQfinish(pg);
}

// What the import of a file of years does to its bytes, done plainly: `file` read once, a
// megabyte at a time, into the MD5 of its bytes without the Hase line (its code) and the MD5
// of the same with Completed "True" (the code of the file marked imported), which is
// written as it is read to `stamped`'s working file, its code put in at the end, synced and
// put in place, its folder synced.
void rawReadAndStamp(const QString &file, const QString &stamped)
{
    FILE *in = std::fopen(QFile::encodeName(file).constData(), "rb");
    const std::string working = QFile::encodeName(stamped).toStdString() + ".working";
    const int out = ::open(working.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (!in || out < 0)
        throw std::runtime_error("cannot open the raw files");
    std::vector<char> piece(1 << 20);
    size_t n = std::fread(piece.data(), 1, piece.size(), in);
    const std::string_view head(piece.data(), n);
    const size_t completed = head.find("<Completed>") + 11;
    const size_t completedEnd = head.find("</Completed>");
    const size_t haseLine = head.find("        <Hase>");
    const size_t haseEnd = head.find("</Hase>\r\n") + 9;
    if (completedEnd == std::string_view::npos || haseEnd < 9)
        throw std::runtime_error("no head");
    EVP_MD_CTX *plain = EVP_MD_CTX_new(), *marked = EVP_MD_CTX_new();
    EVP_DigestInit_ex(plain, EVP_md5(), nullptr);
    EVP_DigestInit_ex(marked, EVP_md5(), nullptr);
    const std::string markedHead = std::string(head.substr(0, completed)) + "True"
                                   + std::string(head.substr(completedEnd, haseLine - completedEnd));
    EVP_DigestUpdate(plain, piece.data(), haseLine);
    EVP_DigestUpdate(marked, markedHead.data(), markedHead.size());
    const std::string copiedHead = markedHead + "        <Hase>" + std::string(43, ' ') + "</Hase>\r\n";
    bool written = ::write(out, copiedHead.data(), copiedHead.size()) == ssize_t(copiedHead.size());
    size_t from = haseEnd;
    for (; n > 0; n = std::fread(piece.data(), 1, piece.size(), in), from = 0) {
        EVP_DigestUpdate(plain, piece.data() + from, n - from);
        EVP_DigestUpdate(marked, piece.data() + from, n - from);
        written = written && ::write(out, piece.data() + from, n - from) == ssize_t(n - from);
    }
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    EVP_DigestFinal_ex(plain, digest, &size);
    benchmark::DoNotOptimize(digest);
    EVP_DigestFinal_ex(marked, digest, &size);
    const QByteArray code = pos::ScrambleAndEncode(
        QByteArray(reinterpret_cast<const char *>(digest), int(size)).toHex(), pos::DefaultIntegrityKey);
    written = written && ::pwrite(out, code.constData(), size_t(code.size()), off_t(markedHead.size() + 14))
                             == code.size();
    EVP_MD_CTX_free(plain);
    EVP_MD_CTX_free(marked);
    std::fclose(in);
    written = written && ::fsync(out) == 0;
    ::close(out);
    const std::string folder = QFile::encodeName(QFileInfo(stamped).absolutePath()).toStdString();
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    written = written && ::rename(working.c_str(), QFile::encodeName(stamped).constData()) == 0
              && dir >= 0 && ::fsync(dir) == 0;
    if (dir >= 0)
        ::close(dir);
    if (!written)
        throw std::runtime_error("cannot write the stamped copy");
}

// The origins of site MD01 the set holds, with what tells their documents (type, date,
// partner, total) and the digests of their lines, read row by row as the import reads them.
const char *const RawOrigins = "SELECT o.yid, o.ydjbh, o.ztid, p.djlx, p.rq, p.dwbm, p.je, o.mxzy,"
                               " o.nrzy"
                               " FROM djly o JOIN prindx p ON p.id = o.id"
                               " WHERE o.zdbh = 'MD01' AND o.yid > 0";

// Through SQLite's C library; the number of rows.
qint64 rawOriginsSqlite(const QString &file)
{
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(file.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
        throw std::runtime_error("cannot open the raw set");
    sqlite3_stmt *q = nullptr;
    if (sqlite3_prepare_v2(db, RawOrigins, -1, &q, nullptr) != SQLITE_OK)
        throw std::runtime_error(sqlite3_errmsg(db));
    qint64 rows = 0, sum = 0;
    while (sqlite3_step(q) == SQLITE_ROW) {
        ++rows;
        sum += sqlite3_column_int64(q, 0) + sqlite3_column_int(q, 3);
        for (const int text : {1, 2, 4, 5, 7, 8})
            sum += sqlite3_column_bytes(q, text) + (sqlite3_column_text(q, text) ? 1 : 0);
        benchmark::DoNotOptimize(sqlite3_column_double(q, 6));
    }
    benchmark::DoNotOptimize(sum);
    sqlite3_finalize(q);
    sqlite3_close(db);
    return rows;
}

// Through libpq, in the server's binary form as the import reads them, row by row.
qint64 rawOriginsPostgres(const QString &database)
{
    PGconn *pg = bench::connectRaw(database);
    if (!PQsendQueryParams(pg, RawOrigins, 0, nullptr, nullptr, nullptr, nullptr, 1)
        || !PQsetSingleRowMode(pg))
        throw std::runtime_error(PQerrorMessage(pg));
    qint64 rows = 0, sum = 0;
    for (PGresult *r = PQgetResult(pg); r; r = PQgetResult(pg)) {
        if (PQresultStatus(r) == PGRES_SINGLE_TUPLE) {
            ++rows;
            for (int c = 0; c < 9; ++c)
                sum += PQgetlength(r, 0, c) + *PQgetvalue(r, 0, c);
        } else if (PQresultStatus(r) != PGRES_TUPLES_OK) {
            const std::string error = PQresultErrorMessage(r);
            PQclear(r);
            throw std::runtime_error(error);
        }
        PQclear(r);
    }
    benchmark::DoNotOptimize(sum);
    PQfinish(pg);
    return rows;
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
// imports it, as the sync dialog does, and writes "seconds peak-kB inserted" to `report`.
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

// A till's whole history new to the receiving set (JXC_BENCH_TILL_DOCUMENTS sales, 200,000 by
// default, 3 lines each): verified and imported by a child process of its own, whose peak
// resident size it reports, against the raw work in the same run: the file's bytes read once
// with their MD5, and the sales stored with plain INSERT statements through the C libraries.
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
    for (auto _ : state) {
        // The import stamps the file: each run starts from the file as the till wrote it.
        QFile::remove(file);
        QFile::copy(pristine, file);
        const QByteArray path = file.toLocal8Bit(), report = reportFile.toLocal8Bit();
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
        double rawCpu = cpuSeconds();
        timer.restart();
        if (backend == db::Backend::Postgres)
            rawStorePostgres(rawSet.path(), 1, int(total));
        else
            rawStoreSqlite(rawSet.path(), 1, int(total));
        const double storeSeconds = timer.nsecsElapsed() / 1e9;
        rawCpu = cpuSeconds() - rawCpu;
        // On a server also the same rows by COPY, a chunk at a time.
        double copySeconds = 0, copyCpu = 0;
        if (backend == db::Backend::Postgres) {
            testsupport::AccountSet copySet;
            bench::insertTillMasters(copySet.conn());
            copyCpu = cpuSeconds();
            timer.restart();
            rawCopyPostgres(copySet.path(), 1, int(total));
            copySeconds = timer.nsecsElapsed() / 1e9;
            copyCpu = cpuSeconds() - copyCpu;
        }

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
            fprintf(stderr, "all-new/postgres: raw store by COPY %.2f s (%.2f s of processor),"
                            " ratio to it %.2f\n",
                    copySeconds, copyCpu, copyRatio);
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
