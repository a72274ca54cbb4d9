// What a sale costs to save (and a till checkout of 3 lines, and opening a saved sale of 30
// lines beside its header and its lines joined with their goods read raw): a sale of 10
// goods lines (nine costed by moving average, one by batch; partner on credit, part paid
// in cash) saved through the document service with
// every posting, beside the limit: the same header and line rows inserted and the same
// balance rows moved (the stock summary and the month-end balances among them, each line's
// row by its own statement) in one transaction through the database's own C library, statements
// prepared once, with the program's durability settings (SQLite: WAL, synchronous FULL,
// BEGIN IMMEDIATE; PostgreSQL: the server's defaults, the header table locked for the id).
// Runs on SQLite and, when JXC_PG_PORT names a test server, on PostgreSQL; prints
//     save <backend>: <n>/s, raw <m>/s, ratio <r>
// and the same for "pos" and "open", and the save beside the raw statements pipelined:
//     save postgres pipelined: <n>/s, raw pipelined <m>/s, ratio <r>
// and what a bill number costs on a day of 10,000 documents beside an empty day:
//     numbering <backend>: busy day (10000 documents) <n>/s, empty day <m>/s, <p>% of a save
#include "bench_shop.h"
#include "core/bill_numbering.h"
#include "core/numeric.h"
#include "db/dialect.h"
#include "db/sqlite_functions.h"
#include "pos/pos_sales_policy.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>
#include <libpq-fe.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

namespace {

using bench::Shop;

// --- the raw statements ---------------------------------------------------------------

// A parameter bound as NULL.
const std::string Null = "\x01";

// One sale's rows as text parameters, shared by both C libraries.
struct RawSale
{
    std::vector<std::vector<std::string>> lineInserts;
    std::vector<std::vector<std::string>> goodsMoves;
    std::vector<std::vector<std::string>> warehouseMoves;
    std::vector<std::string> batchMove;
    // Each line's row of the month's stock summary, and its month-end balances from the
    // month on (the rows a first save of the month made).
    std::vector<std::vector<std::string>> summaryMoves;
    std::vector<std::vector<std::string>> monthEndMoves;
};

RawSale rawSale(const documents::Document &doc)
{
    RawSale sale;
    for (const documents::DocumentLine &l : doc.lines) {
        const std::string spbm = l.spbm.toStdString();
        sale.lineInserts.push_back(
            {std::to_string(l.hh), spbm, l.ph.toStdString(),
             l.scrq.isValid() ? l.scrq.toString(Qt::ISODate).toStdString() : Null,
             std::to_string(l.sl), std::to_string(l.dj), std::to_string(l.je),
             std::to_string(l.zkdj), std::to_string(l.zkje), std::to_string(l.hsdj), std::to_string(l.hsje), std::to_string(l.cbjj)});
        sale.goodsMoves.push_back({std::to_string(l.sl), std::to_string(l.sl * l.cbjj), spbm});
        sale.warehouseMoves.push_back({std::to_string(l.sl), "CK001", spbm});
        const std::string ny = std::to_string(doc.header.rq.year() * 100 + doc.header.rq.month());
        const std::string je = std::to_string(core::roundAmount(l.sl * l.cbjj));
        sale.summaryMoves.push_back({spbm, ny, std::to_string(l.sl), je, std::to_string(l.zkje)});
        sale.monthEndMoves.push_back({std::to_string(l.sl), je, spbm, ny});
        if (!l.ph.isEmpty())
            sale.batchMove = {std::to_string(l.sl), "CK001", spbm, std::to_string(l.cbjj),
                              l.ph.toStdString(), l.scrq.toString(Qt::ISODate).toStdString()};
    }
    return sale;
}

// The statements, with '?' placeholders and the dialect's rounding.
struct Statements
{
    std::string nextId, header, line, goods, warehouse, batch, partner, cash, summary, monthEnd;
    // Opening a saved document: its header, and its lines joined with their goods.
    std::string openHeader = "SELECT * FROM prindx WHERE id = ?";
    std::string openLines = "SELECT l.*, g.spbm, g.spmc, g.spgg, g.spxh, g.spcd, g.jbdw, g.zdsj"
                            " FROM xsd l LEFT JOIN spbm g ON g.spbm = l.spbm WHERE l.id = ?"
                            " ORDER BY l.hh";

    explicit Statements(db::Backend backend)
    {
        const auto d = db::makeDialect(backend);
        const auto round = [&](const char *expr, int decimals) {
            return d->round(QString::fromLatin1(expr), decimals).toStdString();
        };
        nextId = "SELECT coalesce(max(id), 0) + 1 FROM prindx";
        header = "INSERT INTO prindx (id, djlx, djbh, rq, dwbm, ckbm, xjyhbm, je, sfje, ye, zdr, "
                 "djgs) VALUES (?, 4, ?, ?, 'CT001', 'CK001', 'YH001', ?, ?, ?, 'bench', "
                 "'自定义')";
        line = "INSERT INTO xsd (id, hh, spbm, ph, scrq, sl, dj, je, zk, zkdj, zkje, hsdj, hsje, "
               "cbjj) VALUES (?, ?, ?, ?, ?, ?, ?, ?, 1, ?, ?, ?, ?, ?)";
        goods = "UPDATE spbm SET gzbz = 1, kcsl = " + round("kcsl - ?", 6)
            + ", kcje = " + round("kcje - ?", 2) + " WHERE spbm = ?";
        warehouse = "UPDATE sptz SET sl = " + round("sl - ?", 6) + " WHERE ckbm = ? AND spbm = ?";
        batch = "UPDATE sppctz SET GZBZ = 1, SL = " + round("SL - ?", 6)
            + " WHERE CKBM = ? AND SPBM = ? AND JJ = ? AND PH = ? AND SCRQ = ?";
        partner = "UPDATE wldwbm SET qmys = " + round("qmys + ?", 2) + " WHERE dwbm = ?";
        cash = "UPDATE xjyhbm SET qmye = " + round("qmye + ?", 2) + " WHERE bm = ?";
        summary = "INSERT INTO kcydhz (spbm, ckbm, ny, lx, sl, je, zkje) VALUES "
                  "(?, 'CK001', ?, 'xsd', ?, ?, ?) ON CONFLICT (spbm, ckbm, ny, lx) DO UPDATE "
                  "SET sl = " + round("kcydhz.sl + excluded.sl", 6) + ", je = "
            + round("kcydhz.je + excluded.je", 2) + ", zkje = "
            + round("kcydhz.zkje + excluded.zkje", 2);
        monthEnd = "UPDATE kcymjc SET sl = " + round("sl - ?", 6) + ", je = "
            + round("je - ?", 2) + " WHERE spbm = ? AND ckbm = 'CK001' AND ny >= ?";
    }

    std::vector<const std::string *> all() const
    {
        return {&nextId,  &header,     &line,      &goods,     &warehouse, &batch,
                &partner, &cash,       &summary,   &monthEnd,  &openHeader, &openLines};
    }
};

// '?' placeholders numbered for libpq.
std::string numbered(const std::string &sql)
{
    std::string out;
    int n = 0;
    for (const char c : sql) {
        if (c == '?')
            out += "$" + std::to_string(++n);
        else
            out += c;
    }
    return out;
}

// The sale's statements through SQLite's C API, prepared once.
class RawSqlite
{
public:
    explicit RawSqlite(const std::string &path)
        : m_sql(db::Backend::Sqlite)
    {
        if (sqlite3_open_v2(path.c_str(), &m_db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
            throw std::runtime_error("cannot open " + path);
        // The statements round through the program's own SQL function, as its connections do.
        db::registerSqliteFunctions(m_db);
        sqlite3_busy_timeout(m_db, 10000);
        run("PRAGMA journal_mode=WAL");
        run("PRAGMA synchronous=FULL");
        std::vector<const std::string *> statements = m_sql.all();
        statements.push_back(&m_begin);
        statements.push_back(&m_commit);
        for (const std::string *sql : statements) {
            sqlite3_stmt *s = nullptr;
            if (sqlite3_prepare_v3(m_db, sql->c_str(), -1, SQLITE_PREPARE_PERSISTENT, &s,
                                   nullptr)
                != SQLITE_OK)
                throw std::runtime_error(sqlite3_errmsg(m_db));
            m_stmts[sql] = s;
        }
    }
    ~RawSqlite()
    {
        for (auto &[sql, s] : m_stmts)
            sqlite3_finalize(s);
        sqlite3_close(m_db);
    }

    void save(const RawSale &sale, const std::vector<std::string> &header)
    {
        step(m_begin, {});
        sqlite3_stmt *next = m_stmts.at(&m_sql.nextId);
        if (sqlite3_step(next) != SQLITE_ROW)
            throw std::runtime_error(sqlite3_errmsg(m_db));
        const std::string id = std::to_string(sqlite3_column_int64(next, 0));
        sqlite3_reset(next);
        for (std::size_t i = 0; i < sale.lineInserts.size(); ++i) {
            step(m_sql.goods, sale.goodsMoves[i]);
            step(m_sql.warehouse, sale.warehouseMoves[i]);
        }
        step(m_sql.batch, sale.batchMove);
        step(m_sql.partner, {header.at(4), "CT001"});
        step(m_sql.cash, {header.at(3), "YH001"});
        std::vector<std::string> h{id};
        h.insert(h.end(), header.begin(), header.end());
        step(m_sql.header, h);
        for (const auto &line : sale.lineInserts) {
            std::vector<std::string> l{id};
            l.insert(l.end(), line.begin(), line.end());
            step(m_sql.line, l);
        }
        for (std::size_t i = 0; i < sale.lineInserts.size(); ++i) {
            step(m_sql.summary, sale.summaryMoves[i]);
            step(m_sql.monthEnd, sale.monthEndMoves[i]);
        }
        step(m_commit, {});
    }

    // Reads every column of every row, as a program showing the document would.
    void open(const std::string &id)
    {
        step(m_sql.openHeader, {id});
        step(m_sql.openLines, {id});
    }

private:
    void run(const char *sql)
    {
        if (sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(m_db));
    }
    void step(const std::string &sql, const std::vector<std::string> &params)
    {
        sqlite3_stmt *s = m_stmts.at(&sql);
        for (std::size_t i = 0; i < params.size(); ++i) {
            if (params[i] == Null)
                sqlite3_bind_null(s, int(i) + 1);
            else
                sqlite3_bind_text(s, int(i) + 1, params[i].c_str(), -1, SQLITE_STATIC);
        }
        // Each value read as it is stored: a number as a number, not made a text first.
        int rc;
        while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
            for (int c = 0, n = sqlite3_column_count(s); c < n; ++c) {
                switch (sqlite3_column_type(s, c)) {
                case SQLITE_INTEGER:
                    benchmark::DoNotOptimize(sqlite3_column_int64(s, c));
                    break;
                case SQLITE_FLOAT:
                    benchmark::DoNotOptimize(sqlite3_column_double(s, c));
                    break;
                case SQLITE_NULL:
                    break;
                default:
                    benchmark::DoNotOptimize(sqlite3_column_text(s, c));
                    benchmark::DoNotOptimize(sqlite3_column_bytes(s, c));
                    break;
                }
            }
        }
        sqlite3_reset(s);
        if (rc != SQLITE_DONE)
            throw std::runtime_error(sqlite3_errmsg(m_db));
    }

    Statements m_sql;
    const std::string m_begin = "BEGIN IMMEDIATE";
    const std::string m_commit = "COMMIT";
    sqlite3 *m_db = nullptr;
    std::map<const std::string *, sqlite3_stmt *> m_stmts;
};

// The same through libpq, prepared once.
class RawPostgres
{
public:
    explicit RawPostgres(const std::string &database)
        : m_sql(db::Backend::Postgres)
    {
        const db::ServerParams server = testsupport::testServer();
        const std::string info = "host=" + server.host.toStdString()
            + " port=" + std::to_string(server.port) + " user=" + server.user.toStdString()
            + " dbname=" + database
            + (server.password.isEmpty() ? std::string()
                                         : " password=" + server.password.toStdString());
        m_conn = PQconnectdb(info.c_str());
        if (PQstatus(m_conn) != CONNECTION_OK)
            throw std::runtime_error(PQerrorMessage(m_conn));
        int n = 0;
        for (const std::string *sql : m_sql.all()) {
            const std::string name = "s" + std::to_string(++n);
            check(PQprepare(m_conn, name.c_str(), numbered(*sql).c_str(), 0, nullptr),
                  PGRES_COMMAND_OK);
            m_names[sql] = name;
        }
    }
    ~RawPostgres() { PQfinish(m_conn); }

    void save(const RawSale &sale, const std::vector<std::string> &header)
    {
        check(PQexec(m_conn, "BEGIN"), PGRES_COMMAND_OK);
        check(PQexec(m_conn, "LOCK TABLE prindx IN SHARE ROW EXCLUSIVE MODE"), PGRES_COMMAND_OK);
        PGresult *r = exec(m_sql.nextId, {}, PGRES_TUPLES_OK);
        const std::string id = PQgetvalue(r, 0, 0);
        PQclear(r);
        for (std::size_t i = 0; i < sale.lineInserts.size(); ++i) {
            PQclear(exec(m_sql.goods, sale.goodsMoves[i]));
            PQclear(exec(m_sql.warehouse, sale.warehouseMoves[i]));
        }
        PQclear(exec(m_sql.batch, sale.batchMove));
        PQclear(exec(m_sql.partner, {header.at(4), "CT001"}));
        PQclear(exec(m_sql.cash, {header.at(3), "YH001"}));
        std::vector<std::string> h{id};
        h.insert(h.end(), header.begin(), header.end());
        PQclear(exec(m_sql.header, h));
        for (const auto &line : sale.lineInserts) {
            std::vector<std::string> l{id};
            l.insert(l.end(), line.begin(), line.end());
            PQclear(exec(m_sql.line, l));
        }
        for (std::size_t i = 0; i < sale.lineInserts.size(); ++i) {
            PQclear(exec(m_sql.summary, sale.summaryMoves[i]));
            PQclear(exec(m_sql.monthEnd, sale.monthEndMoves[i]));
        }
        check(PQexec(m_conn, "COMMIT"), PGRES_COMMAND_OK);
    }

    // The same statements in libpq's pipeline mode: the id read back in the first round
    // trip (with BEGIN and the lock), everything else and COMMIT in the second.
    void savePipelined(const RawSale &sale, const std::vector<std::string> &header)
    {
        if (PQenterPipelineMode(m_conn) != 1)
            throw std::runtime_error(PQerrorMessage(m_conn));
        sendText("BEGIN");
        sendText("LOCK TABLE prindx IN SHARE ROW EXCLUSIVE MODE");
        send(m_sql.nextId, {});
        sync();
        std::string id;
        collect(3, &id);
        for (std::size_t i = 0; i < sale.lineInserts.size(); ++i) {
            send(m_sql.goods, sale.goodsMoves[i]);
            send(m_sql.warehouse, sale.warehouseMoves[i]);
        }
        send(m_sql.batch, sale.batchMove);
        send(m_sql.partner, {header.at(4), "CT001"});
        send(m_sql.cash, {header.at(3), "YH001"});
        std::vector<std::string> h{id};
        h.insert(h.end(), header.begin(), header.end());
        send(m_sql.header, h);
        for (const auto &line : sale.lineInserts) {
            std::vector<std::string> l{id};
            l.insert(l.end(), line.begin(), line.end());
            send(m_sql.line, l);
        }
        for (std::size_t i = 0; i < sale.lineInserts.size(); ++i) {
            send(m_sql.summary, sale.summaryMoves[i]);
            send(m_sql.monthEnd, sale.monthEndMoves[i]);
        }
        sendText("COMMIT");
        sync();
        collect(int(sale.lineInserts.size()) * 5 + 5, nullptr);
        PQexitPipelineMode(m_conn);
    }

    void open(const std::string &id)
    {
        readAll(exec(m_sql.openHeader, {id}, PGRES_TUPLES_OK));
        readAll(exec(m_sql.openLines, {id}, PGRES_TUPLES_OK));
    }

private:
    void sendText(const char *sql)
    {
        if (!PQsendQueryParams(m_conn, sql, 0, nullptr, nullptr, nullptr, nullptr, 0))
            throw std::runtime_error(PQerrorMessage(m_conn));
    }
    void send(const std::string &sql, const std::vector<std::string> &params)
    {
        std::vector<const char *> values;
        for (const std::string &p : params)
            values.push_back(p == Null ? nullptr : p.c_str());
        if (!PQsendQueryPrepared(m_conn, m_names.at(&sql).c_str(), int(values.size()),
                                 values.data(), nullptr, nullptr, 0))
            throw std::runtime_error(PQerrorMessage(m_conn));
    }
    void sync()
    {
        if (!PQpipelineSync(m_conn))
            throw std::runtime_error(PQerrorMessage(m_conn));
    }
    // Reads the answers of `statements` statements and the end of the pipeline; the first
    // value of the last answer with rows into `value`.
    void collect(int statements, std::string *value)
    {
        std::string error;
        for (int i = 0; i < statements; ++i) {
            while (PGresult *r = PQgetResult(m_conn)) {
                const ExecStatusType status = PQresultStatus(r);
                if (status == PGRES_TUPLES_OK && value && PQntuples(r) > 0)
                    *value = PQgetvalue(r, 0, 0);
                else if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK && error.empty())
                    error = PQresultErrorMessage(r);
                PQclear(r);
            }
        }
        while (PGresult *r = PQgetResult(m_conn)) {
            const bool end = PQresultStatus(r) == PGRES_PIPELINE_SYNC;
            PQclear(r);
            if (end)
                break;
        }
        if (!error.empty())
            throw std::runtime_error(error);
    }

    static void readAll(PGresult *r)
    {
        for (int row = 0, rows = PQntuples(r); row < rows; ++row) {
            for (int c = 0, n = PQnfields(r); c < n; ++c)
                benchmark::DoNotOptimize(PQgetvalue(r, row, c));
        }
        PQclear(r);
    }

    PGresult *exec(const std::string &sql, const std::vector<std::string> &params,
                   ExecStatusType expected = PGRES_COMMAND_OK)
    {
        std::vector<const char *> values;
        for (const std::string &p : params)
            values.push_back(p == Null ? nullptr : p.c_str());
        PGresult *r = PQexecPrepared(m_conn, m_names.at(&sql).c_str(), int(values.size()),
                                     values.data(), nullptr, nullptr, 0);
        if (PQresultStatus(r) != expected) {
            const std::string error = PQresultErrorMessage(r);
            PQclear(r);
            throw std::runtime_error(error);
        }
        return r;
    }
    void check(PGresult *r, ExecStatusType expected)
    {
        const bool ok = PQresultStatus(r) == expected;
        const std::string error = ok ? std::string() : PQresultErrorMessage(r);
        PQclear(r);
        if (!ok)
            throw std::runtime_error(error);
    }

    Statements m_sql;
    PGconn *m_conn = nullptr;
    std::map<const std::string *, std::string> m_names;
};

// --- the benchmarks -------------------------------------------------------------------

// What is measured: a 10-line sale saved through the document service, a 3-line till
// checkout saved through the till's rules, a saved 30-line sale opened.
enum class Work { Save, PosCheckout, Open, SavePipelined };

documents::Document saleFor(Shop &shop, Work work)
{
    if (work == Work::Open) {
        // 30 lines: the sale's goods lines three times over (its batch line once, last).
        documents::Document sale = shop.checkedSale();
        const QVector<documents::DocumentLine> goods = sale.lines.mid(0, sale.lines.size() - 1);
        for (int i = 0; sale.lines.size() < 30; ++i)
            sale.lines.insert(sale.lines.size() - 1, goods.at(i % goods.size()));
        if (const auto failure = shop.service().check(sale))
            throw std::runtime_error("check refused: " + failure->message.toStdString());
        return sale;
    }
    return work == Work::PosCheckout ? testsupport::drillDocument(shop.service(), 4, 3, 12)
                                     : shop.checkedSale();
}

void program(benchmark::State &state, db::Backend backend, Work work)
{
    if (!bench::useBackend(backend)) {
        state.SkipWithError("no PostgreSQL test server (JXC_PG_PORT)");
        return;
    }
    Shop shop;
    const documents::Document sale = saleFor(shop, work);
    const pos::PosSalesPolicy till(4);
    qint64 saved = 0;
    if (work == Work::Open) {
        documents::Document doc = sale;
        saved = shop.service().save(doc).id;
    }
    for (auto _ : state) {
        if (work == Work::Open) {
            if (!shop.service().load(saved))
                state.SkipWithError("the sale could not be opened");
            continue;
        }
        documents::Document doc = sale;
        const documents::SaveResult r = work == Work::PosCheckout
            ? shop.service().save(doc, till)
            : shop.service().save(doc);
        if (!r.saved())
            state.SkipWithError("the sale was not saved");
    }
    state.SetItemsProcessed(state.iterations());
}

template<typename Raw>
void runRaw(benchmark::State &state, Raw &raw, Shop &shop, const documents::Document &sale,
            Work work)
{
    const RawSale rows = rawSale(sale);
    const documents::DocumentHeader &h = sale.header;
    const std::vector<std::string> header{
        "XS-raw", h.rq.toString(Qt::ISODate).toStdString(), std::to_string(h.je),
        std::to_string(h.sfje), std::to_string(h.ye)};
    if (work != Work::Open) {
        // The month's rows of the summary and of the month-end balances exist after the
        // first save of the month, which the program's own runs make at their start too.
        documents::Document first = sale;
        if (!shop.service().save(first).saved())
            state.SkipWithError("the first sale was not saved");
    }
    if (work == Work::SavePipelined) {
        if constexpr (std::is_same_v<Raw, RawPostgres>) {
            for (auto _ : state)
                raw.savePipelined(rows, header);
        }
        return;
    }
    if (work != Work::Open) {
        for (auto _ : state)
            raw.save(rows, header);
        return;
    }
    documents::Document doc = sale;
    const std::string id = std::to_string(shop.service().save(doc).id);
    for (auto _ : state)
        raw.open(id);
}

void raw(benchmark::State &state, db::Backend backend, Work work)
{
    if (!bench::useBackend(backend)) {
        state.SkipWithError("no PostgreSQL test server (JXC_PG_PORT)");
        return;
    }
    Shop shop;
    const documents::Document sale = saleFor(shop, work);
    const std::string where = shop.set().path().toStdString();
    if (backend == db::Backend::Sqlite) {
        RawSqlite raw(where);
        runRaw(state, raw, shop, sale, work);
    } else {
        RawPostgres raw(where);
        runRaw(state, raw, shop, sale, work);
    }
    state.SetItemsProcessed(state.iterations());
}

// A bill number taken inside a save transaction on a day that already holds 10,000
// documents of the type, beside the same on an empty day: with the day's count kept in
// djbhjs both read one row, so a busy day costs what an empty one does.
void numbering(benchmark::State &state, db::Backend backend, bool busy)
{
    if (!bench::useBackend(backend)) {
        state.SkipWithError("no PostgreSQL test server (JXC_PG_PORT)");
        return;
    }
    Shop shop;
    db::Connection &conn = shop.set().conn();
    const QDate day(2026, 3, 2);
    if (busy) {
        const QString rows = backend == db::Backend::Sqlite
            ? QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                             "WHERE i < 10000) SELECT 900000 + i, 4, 'XS-busy-' || i, ?, 0, 0 "
                             "FROM n")
            : QStringLiteral("SELECT 900000 + i, 4, 'XS-busy-' || i, ?::date, 0, 0 "
                             "FROM generate_series(1, 10000) AS n(i)");
        db::Transaction tx(conn);
        conn.execute(QStringLiteral("INSERT INTO prindx (id, djlx, djbh, rq, hcbz, hcd) ") + rows,
                     {day});
        tx.commit();
    }
    // Taken inside a write transaction, as a save takes it: one for all the iterations, so
    // that what is measured is the number alone, not a transaction's begin and rollback.
    db::Transaction tx(conn);
    for (auto _ : state)
        benchmark::DoNotOptimize(core::NewBillNo(conn, 4, day));
    state.SetItemsProcessed(state.iterations());
}

#define JXC_MEASURE(kind, work)                                                              \
    BENCHMARK_CAPTURE(program, kind##_sqlite, db::Backend::Sqlite, work)->UseRealTime();       \
    BENCHMARK_CAPTURE(raw, kind##_sqlite, db::Backend::Sqlite, work)->UseRealTime();           \
    BENCHMARK_CAPTURE(program, kind##_postgres, db::Backend::Postgres, work)->UseRealTime();   \
    BENCHMARK_CAPTURE(raw, kind##_postgres, db::Backend::Postgres, work)->UseRealTime()

JXC_MEASURE(save, Work::Save);
JXC_MEASURE(pos, Work::PosCheckout);
JXC_MEASURE(open, Work::Open);
// The save beside the same statements pipelined through libpq (a server only).
BENCHMARK_CAPTURE(raw, pipelined_postgres, db::Backend::Postgres, Work::SavePipelined)
    ->UseRealTime();

BENCHMARK_CAPTURE(numbering, busy_sqlite, db::Backend::Sqlite, true)->UseRealTime();
BENCHMARK_CAPTURE(numbering, empty_sqlite, db::Backend::Sqlite, false)->UseRealTime();
BENCHMARK_CAPTURE(numbering, busy_postgres, db::Backend::Postgres, true)->UseRealTime();
BENCHMARK_CAPTURE(numbering, empty_postgres, db::Backend::Postgres, false)->UseRealTime();

// Console output as usual; the saves per second kept for the summary lines.
class SummaryReporter : public benchmark::ConsoleReporter
{
public:
    // Without colour codes, so that the summary lines start at the start of their line.
    SummaryReporter() : ConsoleReporter(OO_Tabular) {}

    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &run : runs) {
            if (run.run_type != Run::RT_Iteration || run.error_occurred)
                continue;
            // With repetitions, the best one: on a shared machine the least disturbed.
            const auto it = run.counters.find("items_per_second");
            if (it != run.counters.end()) {
                double &rate = m_rates[run.run_name.str()];
                rate = std::max(rate, double(it->second.value));
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }

    void printSummary() const
    {
        // The number of a busy day as a share of a whole save.
        for (const char *backend : {"sqlite", "postgres"}) {
            const double busy = find(std::string("numbering/busy_") + backend);
            const double empty = find(std::string("numbering/empty_") + backend);
            const double save = find(std::string("program/save_") + backend);
            if (busy > 0 && empty > 0 && save > 0)
                std::printf("numbering %s: busy day (10000 documents) %.0f/s, empty day %.0f/s, "
                            "%.1f%% of a save\n",
                            backend, busy, empty, 100.0 * save / busy);
        }
        for (const char *kind : {"save", "pos", "open"}) {
            for (const char *backend : {"sqlite", "postgres"}) {
                const std::string name = std::string(kind) + "_" + backend;
                const double program = find("program/" + name);
                const double raw = find("raw/" + name);
                if (program > 0 && raw > 0)
                    std::printf("%s %s: %.0f/s, raw %.0f/s, ratio %.2f\n", kind, backend,
                                program, raw, raw / program);
            }
            if (std::string(kind) == "save") {
                const double program = find("program/save_postgres");
                const double pipelined = find("raw/pipelined_postgres");
                if (program > 0 && pipelined > 0)
                    std::printf("save postgres pipelined: %.0f/s, raw pipelined %.0f/s, "
                                "ratio %.2f\n",
                                program, pipelined, pipelined / program);
            }
        }
    }

private:
    double find(const std::string &prefix) const
    {
        for (const auto &[name, rate] : m_rates) {
            if (name.rfind(prefix, 0) == 0)
                return rate;
        }
        return 0;
    }

    std::map<std::string, double> m_rates;
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printSummary();
    benchmark::Shutdown();
    return 0;
}
