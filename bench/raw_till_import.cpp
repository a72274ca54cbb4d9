#include "raw_till_import.h"

#include "documents/received_documents.h"
#include "pos/exchange/integrity_code.h"
#include "raw_server.h"

#include <QFile>
#include <QFileInfo>

#include <benchmark/benchmark.h>
#include <libpq-fe.h>
#include <openssl/evp.h>
#include <sqlite3.h>

#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>
#include <fcntl.h>
#include <unistd.h>

namespace rawtill {

namespace {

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
const char *const RawOrigin = "INSERT INTO djly (zdbh, yid, id, ydjbh, ztid, mxzy, nrzy)"
                              " VALUES ('MD01', $1, $1, $2, '', $3, $4)";

// The values of sale `id`'s rows, as text: its lines' digest the one the program records
// for their goods, quantities, prices and amounts, and a digest of as many characters for
// all it stores, as the program records one.
struct RawSaleValues
{
    std::string id, number, lines, contents;
    std::string goods[3];
    RawSaleValues(qint64 sale)
        : id(std::to_string(sale)), number("XS-2026-12-01-" + id)
    {
        documents::LinesDigest digest, all;
        all.addFolded(QByteArrayView(number.data(), qsizetype(number.size())), 1, 31.5, 31.5);
        for (int hh = 1; hh <= 3; ++hh) {
            goods[hh - 1] = "G" + std::to_string(hh);
            digest.addFolded(QByteArrayView(goods[hh - 1].data(), qsizetype(goods[hh - 1].size())),
                             3, 3.5, 10.5);
            all.addFolded(QByteArrayView(goods[hh - 1].data(), qsizetype(goods[hh - 1].size())),
                          3, 3.5, 10.5);
        }
        lines = digest.result().toStdString();
        contents = all.result().toStdString();
    }
};

} // namespace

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
        sqlite3_bind_text(origin, 4, v.contents.c_str(), int(v.contents.size()), SQLITE_STATIC);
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
        prepared("o", {v.id.c_str(), v.number.c_str(), v.lines.c_str(), v.contents.c_str()});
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
            origins += "MD01\t" + v.id + '\t' + v.id + '\t' + v.number + "\t\t" + v.lines + '\t'
                       + v.contents + '\n';
        }
        run("BEGIN");
        copy("COPY prindx (id, djlx, djbh, rq, dwbm, ckbm, jsr, zy, je, sfje, ye, kpje, xjyhbm, zdr,"
             " hcbz, hcd, dzbz, djgs, UpLoadFlag, hh, dj) FROM STDIN",
             headers);
        copy("COPY xsd (id, hh, spbm, ph, sl, dj, je, zk, zkdj, zkje, sll, sj, hsdj, hsje, kpje,"
             " cbjj, yyid, yyhh) FROM STDIN",
             lines);
        copy("COPY djly (zdbh, yid, id, ydjbh, ztid, mxzy, nrzy) FROM STDIN", origins);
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

} // namespace rawtill
