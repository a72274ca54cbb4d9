// What a till's export of its unsent sales costs: a till of JXC_BENCH_TILL_DOCUMENTS sales
// (200,000 by default; 3 lines each, every 50th a return, every 100th received from another
// till) exports them on SQLite, by the program and by a plain streaming writer (SQLite's C
// API read straight into the file's bytes), each in a child process run under
// /usr/bin/time -v: its time and peak resident size. The two files must be equal byte for
// byte. A measurement to read, not a test.
//
// Reported: export/sqlite: program s and MB, plain s and MB, time ratio, and the load.
#include "bench_shop.h"
#include "db/account_set_store.h"
#include "db/connection.h"
#include "db/schema.h"
#include "pos/exchange/data_file_xml.h"
#include "pos/exchange/integrity_code.h"
#include "pos/exchange/pos_data_file.h"
#include "pos/exchange/transfer_documents.h"
#include "support/account_fixture.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <charconv>
#include <cstdio>
#include <cstring>
#include <spawn.h>
#include <sys/wait.h>

// posix_spawn passes this environment on, so each child sees the same JXC_TEST_BACKEND and other
// variables as this process.
extern char **environ;

namespace {

// An unset, non-numeric, zero or negative JXC_BENCH_TILL_DOCUMENTS gives 200,000 documents.
qint64 tillDocuments()
{
    const qint64 n = qEnvironmentVariableIntValue("JXC_BENCH_TILL_DOCUMENTS");
    return n > 0 ? n : 200000;
}

// The till's sales, written in a few statements.
void fillTill(db::Connection &conn, qint64 count)
{
    // A recursive counter of the rows 1 to `count`, put in front of each INSERT so that SQLite
    // generates every row itself and no row is bound from C++.
    const QString n = QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n"
                                     " WHERE i < %1) ")
                          .arg(count);
    db::runInWriteTransaction(conn, [&] {
        // Each header is unsent (UpLoadFlag 0) and has djlx 5 when its id is a multiple of 50,
        // else 4: ids 50 and 100 are returns and id 51 is a sale. These are exactly the rows the
        // plain writer's header query selects.
        conn.execute(n + QStringLiteral(
                         "INSERT INTO prindx (id, djlx, djbh, rq, dwbm, ckbm, jsr, zy, je, sfje, ye,"
                         " xjyhbm, zdr, djgs, UpLoadFlag) SELECT i, CASE WHEN i % 50 = 0 THEN 5 ELSE 4"
                         " END, 'XS-2026-12-01-' || i, ?, 'C01', '01', 'E1', '门店零售 第' || i || '单',"
                         " 31.5, 31.5, 0, 'A1', '收银员', '自定义', 0 FROM n"),
                     {QDate(2026, 12, 1)});
        // Three lines for each document, in xsd for sales and in xsthd for returns, chosen by
        // comparing `i % 50 = 0` with a constant truth value. For 200,000 documents that is
        // 588,000 xsd rows and 12,000 xsthd rows.
        for (const char *table : {"xsd", "xsthd"}) {
            conn.execute(n + QStringLiteral(
                             "INSERT INTO %1 (id, hh, spbm, sl, dj, je, zk, zkdj, zkje, hsdj, hsje,"
                             " cbjj, bz) SELECT i, h.hh, 'G' || h.hh, 3, 3.5, 10.5, 1, 3.5, 10.5,"
                             " 3.5, 10.5, 2.25, '第' || h.hh || '行' FROM n, (SELECT 1 AS hh"
                             " UNION ALL SELECT 2 UNION ALL SELECT 3) h WHERE (i % 50 = 0) = %2")
                             .arg(QLatin1String(table), table == QLatin1String("xsd") ? "(1 = 0)"
                                                                                      : "(1 = 1)"));
        }
        // Origins for ids 1, 101, 201 and so on, one in every 100 documents. yid is always above
        // 0, so the plain writer's `yid > 0` keeps them all, and ztid is left unset.
        conn.execute(n + QStringLiteral("INSERT INTO djly (zdbh, yid, id, ydjbh) SELECT 'MD09',"
                                        " i + 1000000, i, 'XS-远-' || i FROM n WHERE i % 100 = 1"));
        return true;
    });
    // Made here, not by the first export, so that the plain writer (read-only) finds it too.
    db::accountSetIdentity(conn);
}

// The plain writer's reading of one table: a statement stepped by hand.
struct Rows
{
    // `ahead` is true while `st` holds a current row. The constructor steps once, so the first row
    // can be inspected before the caller's loop starts.
    sqlite3_stmt *st = nullptr;
    bool ahead = false;
    Rows(sqlite3 *db, const QByteArray &sql)
    {
        sqlite3_prepare_v2(db, sql.constData(), -1, &st, nullptr);
        ahead = sqlite3_step(st) == SQLITE_ROW;
    }
    ~Rows() { sqlite3_finalize(st); }
    void next() { ahead = sqlite3_step(st) == SQLITE_ROW; }
    // Reads column 0, so every statement read through Rows must select id first. The merges in
    // plainExport compare this value.
    qint64 id() const { return sqlite3_column_int64(st, 0); }
};

// Appends ` name="value"` for each column of `t`, in the order of its definition. This matches the
// statement only because the SELECT lists columns(t) in that same order. A NULL column gives an
// empty value.
void plainRow(QByteArray &out, const db::TableDef &t, sqlite3_stmt *st)
{
    char number[64];
    for (int i = 0; i < t.columns.size(); ++i) {
        const db::ColumnDef &c = t.columns.at(i);
        out += ' ';
        out += c.name.toLatin1();
        out += "=\"";
        if (sqlite3_column_type(st, i) != SQLITE_NULL) {
            switch (c.kind) {
            case db::ColumnKind::Flag:
                out += sqlite3_column_int64(st, i) != 0 ? "True" : "False";
                break;
            case db::ColumnKind::Float:
            case db::ColumnKind::Amount:
            case db::ColumnKind::Decimal4: {
                // to_chars in fixed format writes the shortest digits that read back as the same
                // double: 31.5 gives "31.5" and 3.0 gives "3".
                const auto r = std::to_chars(number, number + sizeof number,
                                             sqlite3_column_double(st, i), std::chars_format::fixed);
                out.append(number, r.ptr - number);
                break;
            }
            case db::ColumnKind::Int:
            case db::ColumnKind::SmallInt:
            case db::ColumnKind::BigInt: {
                const auto r = std::to_chars(number, number + sizeof number, sqlite3_column_int64(st, i));
                out.append(number, r.ptr - number);
                break;
            }
            default:
                // Every other kind is text and is escaped as XML from the column's UTF-8 bytes.
                pos::appendXmlTextUtf8(out, reinterpret_cast<const char *>(sqlite3_column_text(st, i)),
                                       sqlite3_column_bytes(st, i));
            }
        }
        out += '"';
    }
}

// The same file written by hand: one statement per table, merged by id, the code's digest
// taken on the way and the code written in its place at the end.
bool plainExport(const QString &dbFile, const QString &outFile)
{
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(dbFile.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
        return false;
    // One read transaction, so that all five statements below read the same state of the file.
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    const db::TableDef &ht = pos::headerTableDef();
    const db::TableDef &lt = pos::lineTableDef();
    // Joins the names of a table's columns with ", ", so columns a, b, c give "a, b, c".
    const auto columns = [](const db::TableDef &t) {
        QByteArray names;
        for (const db::ColumnDef &c : t.columns)
            names += (names.isEmpty() ? "" : ", ") + c.name.toLatin1();
        return names;
    };
    // Headers, origins and lines are all ordered by id, so one pass advances each statement in
    // step with the current header.
    Rows headers(db, "SELECT " + columns(ht)
                         + " FROM prindx WHERE djlx IN (4, 5) AND UpLoadFlag = 0 ORDER BY id");
    // The set's own documents carry its identity, the received ones their first set's.
    Rows identity(db, "SELECT max(ztid) FROM ztxx");
    // max() always yields exactly one row. When ztxx is empty that row is NULL, ownSet is empty,
    // and no document gets its own set's OriginSetID.
    const QByteArray ownSet(reinterpret_cast<const char *>(sqlite3_column_text(identity.st, 0)),
                            sqlite3_column_bytes(identity.st, 0));
    Rows origins(db, "SELECT id, zdbh, yid, ydjbh, ztid FROM djly WHERE yid > 0 AND id IN (SELECT id FROM"
                     " prindx WHERE djlx IN (4, 5) AND UpLoadFlag = 0) ORDER BY id");
    // Lines are filtered by the header's djlx as well as by their table, and are ordered by id
    // then hh, so each document's lines arrive together and in line order.
    const auto lines = [&](const char *table, int djlx) {
        return "SELECT " + columns(lt) + " FROM " + table
               + " WHERE id IN (SELECT id FROM prindx WHERE djlx = " + QByteArray::number(djlx)
               + " AND UpLoadFlag = 0) ORDER BY id, hh";
    };
    Rows sales(db, lines("xsd", 4));
    Rows returns(db, lines("xsthd", 5));

    QFile f(outFile);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    QCryptographicHash md5(QCryptographicHash::Md5);
    // The site and the creation time must be the ones exportChild passes to ExportInvoices, or the
    // two files cannot be equal byte for byte.
    QByteArray out = "<?xml version=\"1.0\" encoding=\"windows-1252\"?>\r\n<POSDATA>\r\n    <Info>\r\n"
                     "        <CreateDate>2026-12-01T15:04:05.123Z</CreateDate>\r\n"
                     "        <SiteID>MD01</SiteID>\r\n        <Completed>False</Completed>\r\n";
    // The digest covers everything before the Hase line and everything after it, never the Hase
    // line itself.
    md5.addData(out);
    // The 14 characters are 8 spaces plus `<Hase>`, so codeAt is the offset of the first of the 43
    // bytes that the final seek overwrites.
    const qint64 codeAt = out.size() + 14;
    out += "        <Hase>" + QByteArray(43, 'A') + "</Hase>\r\n";
    f.write(out);
    out = "    </Info>\r\n    <Contents>\r\n";
    for (; headers.ahead; headers.next()) {
        const qint64 id = headers.id();
        out += "        <Invoice";
        plainRow(out, ht, headers.st);
        bool received = false;
        // Origins with a smaller id than the current header are skipped. Every origin with the
        // same id adds OriginSiteID, OriginID and OriginBillNo, and adds OriginSetID only when its
        // ztid has bytes.
        for (; origins.ahead && origins.id() <= id; origins.next()) {
            if (origins.id() < id)
                continue;
            received = true;
            for (int i = 1; i <= 4; ++i) {
                if (i == 4 && sqlite3_column_bytes(origins.st, i) == 0)
                    break;
                out += i == 1   ? " OriginSiteID=\""
                       : i == 2 ? " OriginID=\""
                       : i == 3 ? " OriginBillNo=\""
                                : " OriginSetID=\"";
                pos::appendXmlTextUtf8(out, reinterpret_cast<const char *>(sqlite3_column_text(origins.st, i)),
                                       sqlite3_column_bytes(origins.st, i));
                out += '"';
            }
        }
        // A document with no origin row is marked with this set's own identity.
        if (!received && !ownSet.isEmpty()) {
            out += " OriginSetID=\"";
            pos::appendXmlTextUtf8(out, ownSet.constData(), int(ownSet.size()));
            out += '"';
        }
        out += '>';
        // Relies on the header's second selected column being djlx. A return (5) takes its lines
        // from the xsthd statement and a sale takes them from xsd.
        Rows &l = sqlite3_column_int(headers.st, 1) == 5 ? returns : sales;
        bool any = false;
        for (; l.ahead && l.id() <= id; l.next()) {
            if (l.id() < id)
                continue;
            // The first Item starts on a new line after the opening tag. A document without lines
            // closes on the same line, as `<Invoice ...></Invoice>`.
            out += any ? "            <Item" : "\r\n            <Item";
            any = true;
            plainRow(out, lt, l.st);
            out += "></Item>\r\n";
        }
        out += any ? "        </Invoice>\r\n" : "</Invoice>\r\n";
        // Flushes once at least 1 MiB (1,048,576 bytes) has built up, which bounds the writer's
        // memory. The digest receives the same bytes in the same order as the file.
        if (out.size() >= 1 << 20) {
            md5.addData(out);
            f.write(out);
            out.clear();
        }
    }
    out += "    </Contents>\r\n</POSDATA>\r\n";
    md5.addData(out);
    f.write(out);
    // Goes back over the bytes reserved after `<Hase>` once the digest covers the whole rest of
    // the file.
    f.seek(codeAt);
    f.write(pos::ScrambleAndEncode(md5.result().toHex(), pos::DefaultIntegrityKey));
    sqlite3_close(db);
    return true;
}

// The child: one export of `dbFile` into `outFile`, by the program or by hand.
int exportChild(const QString &how, const QString &dbFile, const QString &outFile)
{
    // The plain writer exits 0 when it finished and 1 when it could not open either file.
    if (how == QLatin1String("plain"))
        return plainExport(dbFile, outFile) ? 0 : 1;
    auto conn = db::Connection::openSqlite(dbFile);
    pos::TPosDataInExport exporter(outFile);
    const auto r = exporter.ExportInvoices(*conn, QStringLiteral("MD01"),
                                           QDateTime(QDate(2026, 12, 1), QTime(15, 4, 5, 123)));
    if (!r.error.isEmpty())
        fprintf(stderr, "%s\n", qPrintable(r.error));
    // How much of the resident size is the set's file mapped by SQLite (given back by the
    // kernel at need) and how much the program's own.
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray &line : status.readAll().split('\n')) {
            if (line.startsWith("RssAnon:") || line.startsWith("RssFile:"))
                fprintf(stderr, "program: %s\n", line.simplified().constData());
        }
    }
    // An export of no documents counts as a failure, so the parent records an unmeasured run.
    return r.documents > 0 ? 0 : 1;
}

// A value of -1 means not measured. timedChild returns a default Run on any failure, and
// BM_TillExport tests `seconds < 0`.
struct Run
{
    double seconds = -1;
    double peakMb = -1;
};

// One child under /usr/bin/time -v: its wall time and peak resident size.
Run timedChild(const char *how, const QString &dbFile, const QString &outFile, const QString &report)
{
    // These arrays stay alive until the spawn, because argv points into them.
    const QByteArray db = dbFile.toLocal8Bit(), out = outFile.toLocal8Bit(), rep = report.toLocal8Bit();
    const QByteArray self = QCoreApplication::applicationFilePath().toLocal8Bit();
    char time[] = "/usr/bin/time", verbose[] = "-v", o[] = "-o", flag[] = "--export-child";
    // The command is /usr/bin/time -v -o report self --export-child how db out. The child
    // therefore sees argc 5, which main dispatches to exportChild.
    char *argv[] = {time, verbose, o, const_cast<char *>(rep.constData()),
                    const_cast<char *>(self.constData()), flag,
                    const_cast<char *>(how), const_cast<char *>(db.constData()),
                    const_cast<char *>(out.constData()), nullptr};
    pid_t pid = 0;
    if (posix_spawn(&pid, time, nullptr, nullptr, argv, environ) != 0)
        return {};
    int status = 0;
    waitpid(pid, &status, 0);
    // A child that was killed or exited nonzero gives an unmeasured Run, and the report is then
    // not read.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return {};
    QFile f(report);
    f.open(QIODevice::ReadOnly);
    Run run;
    for (const QByteArray &line : f.readAll().split('\n')) {
        const QByteArray l = line.trimmed();
        // kB divided by 1024 gives MB, so 204,800 kB becomes 200 MB.
        if (l.startsWith("Maximum resident set size (kbytes):"))
            run.peakMb = l.mid(l.indexOf(':') + 1).trimmed().toDouble() / 1024;
        if (l.startsWith("Elapsed (wall clock) time")) {
            // h:mm:ss or m:ss.ss
            const QList<QByteArray> parts = l.mid(l.lastIndexOf(' ') + 1).split(':');
            double s = 0;
            for (const QByteArray &p : parts)
                s = s * 60 + p.toDouble();
            run.seconds = s;
        }
    }
    return run;
}

double loadAverage()
{
    QFile f(QStringLiteral("/proc/loadavg"));
    // The first field of /proc/loadavg, which is the one-minute load. It is -1 when the file
    // cannot be read.
    return f.open(QIODevice::ReadOnly) ? f.readAll().split(' ').value(0).toDouble() : -1;
}

QByteArray md5Of(const QString &file)
{
    QFile f(file);
    f.open(QIODevice::ReadOnly);
    QCryptographicHash md5(QCryptographicHash::Md5);
    md5.addData(&f);
    return md5.result();
}

void BM_TillExport(benchmark::State &state)
{
    if (!bench::useBackend(db::Backend::Sqlite)) {
        state.SkipWithError("no SQLite");
        return;
    }
    const qint64 count = tillDocuments();
    // The set is filled once, before the loop, so both children export the same file.
    testsupport::AccountSet till;
    fillTill(till.conn(), count);
    QTemporaryDir dir;
    for (auto _ : state) {
        // The load is read before either child runs, so the exports do not raise it.
        const double load = loadAverage();
        const QString programFile = dir.filePath(QStringLiteral("program.xml"));
        const QString plainFile = dir.filePath(QStringLiteral("plain.xml"));
        const Run program = timedChild("program", till.path(), programFile,
                                       dir.filePath(QStringLiteral("program.txt")));
        const Run plain = timedChild("plain", till.path(), plainFile,
                                     dir.filePath(QStringLiteral("plain.txt")));
        if (program.seconds < 0 || plain.seconds < 0) {
            state.SkipWithError("an export failed");
            return;
        }
        // Any difference in bytes between the program's file and the plain writer's file fails the
        // run.
        if (md5Of(programFile) != md5Of(plainFile)) {
            state.SkipWithError("the two files differ");
            return;
        }
        // The program's wall time is the figure Google Benchmark reports, because of
        // UseManualTime.
        state.SetIterationTime(program.seconds);
        state.counters["documents"] = double(count);
        state.counters["file_MB"] = double(QFile(programFile).size()) / (1024 * 1024);
        state.counters["program_s"] = program.seconds;
        state.counters["program_MB"] = program.peakMb;
        state.counters["plain_s"] = plain.seconds;
        state.counters["plain_MB"] = plain.peakMb;
        // For example, a program time of 6 s against a plain time of 2 s gives a ratio of 3.
        state.counters["ratio"] = program.seconds / plain.seconds;
        state.counters["load"] = load;
        fprintf(stderr, "export/sqlite %lld sales, %.0f MB: program %.2f s %.0f MB, plain %.2f s %.0f MB,"
                        " ratio %.2f, load %.1f\n",
                qlonglong(count), double(QFile(programFile).size()) / (1024 * 1024), program.seconds,
                program.peakMb, plain.seconds, plain.peakMb, program.seconds / plain.seconds, load);
    }
}
// A single iteration, since each iteration runs two full exports, reported in seconds.
BENCHMARK(BM_TillExport)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // The child mode is checked before benchmark::Initialize, so the child's arguments never reach
    // the benchmark flag parser.
    if (argc == 5 && std::strcmp(argv[1], "--export-child") == 0)
        return exportChild(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]),
                           QString::fromLocal8Bit(argv[4]));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
