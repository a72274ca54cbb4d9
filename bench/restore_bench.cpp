// What a restore on this computer costs: the generated shop (JXC_BENCH_SQLITE=<file>) restored
// into an embedded set through the program's restore, beside its limit: a new file of the
// schema's tables with the backup attached, each table's rows copied by SQLite itself
// (INSERT ... SELECT), then the schema's indexes, in one run. Prints
//     restore sqlite: <rows> rows, program <s> s, raw copy <s> s, ratio <r>, load <loadavg>
// What a restore onto the server and a backup from it cost: a generated shop
// (JXC_BENCH_SQLITE=<file>, made by tests/generator's generate_shop) restored into a set on
// the server named by JXC_PG_PORT (and JXC_PG_HOST, JXC_PG_USER, JXC_PG_PASSWORD) through the
// program's restore, beside the limit: the same rows, already in COPY's text form in memory,
// streamed with libpq into the same tables emptied in one transaction. The set's tables keep
// the indexes a new set has. Then that set backed up into a file through the program's backup,
// beside its limit: every table streamed out with COPY ... TO STDOUT in one snapshot, each row
// inserted as it arrives into a new SQLite file's table with one prepared statement through
// SQLite's C library (one transaction, no journal), plus the file's indexes built after them.
// Prints
//     restore postgres: <rows> rows, program <s> s, raw copy <s> s, ratio <r>, load <loadavg>
//     backup postgres: <rows> rows, program <s> s, raw <s> s (rows <s> s, indexes <s> s),
//         ratio <r>, ratio without the indexes <r>, load <loadavg>
// with the best of the repetitions of each.
#include "db/account_set_store.h"
#include "db/backup_values.h"
#include "db/connection.h"
#include "db/schema.h"
#include "db/dialect.h"
#include "db/embedded_store.h"
#include "db/server_copy.h"
#include "db/server_pipeline.h"
#include "db/server_store.h"
#include "generated_sets.h"
#include "raw_server.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <libpq-fe.h>
#include <sqlite3.h>

#include <charconv>
#include <chrono>
#include <cstring>
#include <cstdio>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

const QString Code = QStringLiteral("BENCH");

QString loadAverage()
{
    QFile f(QStringLiteral("/proc/loadavg"));
    if (!f.open(QIODevice::ReadOnly))
        return QStringLiteral("?");
    return QString::fromLatin1(f.readAll()).section(QLatin1Char(' '), 0, 2);
}

// The rows of `table` as COPY ... TO STDOUT gives them in the text format, counted in `rows`.
std::string copyOut(PGconn *pg, const db::TableDef &table, qint64 *rows)
{
    PGresult *r = PQexec(pg, ("COPY " + table.name.toStdString() + " TO STDOUT").c_str());
    if (PQresultStatus(r) != PGRES_COPY_OUT)
        throw std::runtime_error(PQresultErrorMessage(r));
    PQclear(r);
    std::string data;
    char *line = nullptr;
    int n;
    while ((n = PQgetCopyData(pg, &line, 0)) > 0) {
        data.append(line, std::size_t(n));
        PQfreemem(line);
        ++*rows;
    }
    while (PGresult *end = PQgetResult(pg))
        PQclear(end);
    return data;
}

// A copy of the shop in `dir`, stamped as a backup of set BENCH.
QString shopBackup(const QTemporaryDir &dir)
{
    const QString shop = qEnvironmentVariable("JXC_BENCH_SQLITE");
    if (shop.isEmpty())
        throw std::runtime_error("JXC_BENCH_SQLITE names no generated shop");
    const QString backup = dir.filePath(QStringLiteral("shop.bak"));
    if (!QFile::copy(shop, backup))
        throw std::runtime_error("cannot copy the shop");
    QFile::setPermissions(backup, QFile::ReadOwner | QFile::WriteOwner);
    auto conn = db::Connection::openSqlite(backup);
    db::stampAccountSet(*conn, Code);
    conn->scalar(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
    conn->scalar(QStringLiteral("PRAGMA journal_mode=DELETE"));
    return backup;
}

// The shop as a backup of set BENCH, and that set on the server.
struct Fixture
{
    QTemporaryDir dir;
    QString backup;
    std::unique_ptr<db::ServerStore> store;
    // Each table's rows in COPY's text form, as the server writes them out.
    std::vector<std::pair<QString, std::string>> copyRows;
    qint64 rows = 0;

    Fixture()
    {
        backup = shopBackup(dir);
        store = std::make_unique<db::ServerStore>(bench::benchServer(),
                                                  QStringLiteral("jxcbench_master"),
                                                  QStringLiteral("jxcbench_"));
        if (!store->listExists())
            store->createList();
        if (!store->isListed(Code)) {
            store->createDatabase(Code);
            store->addToList(Code, QStringLiteral("bench"));
        }
    }

    // The set on the server holds the shop (restored once in this run).
    bool onServer = false;
    void restoreOnce()
    {
        if (!onServer)
            store->restore(Code, backup);
        onServer = true;
    }

    // Reads every table's rows back from the restored set (once, after a restore).
    void readCopyRows()
    {
        if (!copyRows.empty())
            return;
        auto conn = db::Connection::openPostgres(bench::benchServer(), store->databaseName(Code));
        PGconn *pg = db::serverHandle(conn->database());
        for (const db::TableDef &t : db::accountTables()) {
            if (db::isDerivedTable(t.name))
                continue;
            copyRows.emplace_back(t.name, copyOut(pg, t, &rows));
        }
    }
};

Fixture &fixture()
{
    static Fixture f;
    return f;
}

void exec(PGconn *pg, const std::string &sql)
{
    PGresult *r = PQexec(pg, sql.c_str());
    const ExecStatusType s = PQresultStatus(r);
    const std::string error = PQresultErrorMessage(r);
    PQclear(r);
    if (s != PGRES_COMMAND_OK && s != PGRES_TUPLES_OK)
        throw std::runtime_error(error);
}

void program(benchmark::State &state)
{
    Fixture &f = fixture();
    for (auto _ : state)
        f.store->restore(Code, f.backup);
    f.onServer = true;
    f.readCopyRows();
    state.counters["rows"] = double(f.rows);
}

void rawCopy(benchmark::State &state)
{
    Fixture &f = fixture();
    f.restoreOnce();
    f.readCopyRows();
    const db::ServerParams server = bench::benchServer();
    const std::string info = "host=" + server.host.toStdString() + " port="
        + std::to_string(server.port) + " user=" + server.user.toStdString() + " dbname="
        + f.store->databaseName(Code).toStdString()
        + (server.password.isEmpty() ? std::string() : " password=" + server.password.toStdString());
    PGconn *pg = PQconnectdb(info.c_str());
    if (PQstatus(pg) != CONNECTION_OK)
        throw std::runtime_error(PQerrorMessage(pg));
    std::string tables;
    for (const auto &[name, data] : f.copyRows)
        tables += (tables.empty() ? "" : ", ") + name.toStdString();
    for (auto _ : state) {
        exec(pg, "BEGIN");
        exec(pg, "TRUNCATE " + tables);
        for (const auto &[name, data] : f.copyRows) {
            PGresult *r = PQexec(pg, ("COPY " + name.toStdString() + " FROM STDIN").c_str());
            if (PQresultStatus(r) != PGRES_COPY_IN)
                throw std::runtime_error(PQresultErrorMessage(r));
            PQclear(r);
            constexpr std::size_t chunk = 256 * 1024;
            for (std::size_t at = 0; at < data.size(); at += chunk) {
                const std::size_t n = std::min(chunk, data.size() - at);
                if (PQputCopyData(pg, data.data() + at, int(n)) != 1)
                    throw std::runtime_error(PQerrorMessage(pg));
            }
            if (PQputCopyEnd(pg, nullptr) != 1)
                throw std::runtime_error(PQerrorMessage(pg));
            while (PGresult *end = PQgetResult(pg)) {
                const bool ok = PQresultStatus(end) == PGRES_COMMAND_OK;
                const std::string error = PQresultErrorMessage(end);
                PQclear(end);
                if (!ok)
                    throw std::runtime_error(error);
            }
        }
        exec(pg, "COMMIT");
    }
    PQfinish(pg);
    state.counters["rows"] = double(f.rows);
}

void backupProgram(benchmark::State &state)
{
    Fixture &f = fixture();
    f.restoreOnce();
    auto conn = f.store->openSet(Code);
    const QString file = f.dir.filePath(QStringLiteral("program.bak"));
    qint64 rows = 0;
    for (auto _ : state) {
        // With the progress the wait window shows.
        f.store->backup(*conn, Code, file, [&](const db::CopyProgress &p) { rows = p.allDone; });
    }
    state.counters["rows"] = double(rows);
}

void sqliteRun(sqlite3 *db, const std::string &sql)
{
    char *error = nullptr;
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
        const std::string message = error ? error : sqlite3_errmsg(db);
        sqlite3_free(error);
        throw std::runtime_error(message + ": " + sql);
    }
}

sqlite3_stmt *sqlitePrepare(sqlite3 *db, const std::string &sql)
{
    sqlite3_stmt *s = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr) != SQLITE_OK)
        throw std::runtime_error(sqlite3_errmsg(db));
    return s;
}

// A new SQLite file `file` (made anew) written as the program writes a copy: without a
// journal or syncs, locked for this connection alone, in the program's page cache.
sqlite3 *newRawFile(const QString &file)
{
    QFile::remove(file);
    sqlite3 *out = nullptr;
    if (sqlite3_open_v2(file.toUtf8().constData(), &out,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI, nullptr)
        != SQLITE_OK)
        throw std::runtime_error("cannot create " + file.toStdString());
    sqliteRun(out, "PRAGMA journal_mode=OFF");
    sqliteRun(out, "PRAGMA synchronous=OFF");
    sqliteRun(out, "PRAGMA locking_mode=EXCLUSIVE");
    sqliteRun(out, "PRAGMA cache_size=" + std::to_string(db::Connection::SqliteCacheKib));
    return out;
}

// The schema's tables made in `out`; returns the statements that make their indexes.
std::vector<std::string> createTables(sqlite3 *out)
{
    const auto sqlite = db::makeDialect(db::Backend::Sqlite);
    std::vector<std::string> indexSql;
    for (const db::TableDef &t : db::accountTables()) {
        const QStringList ddl = db::renderTable(t, *sqlite);
        sqliteRun(out, ddl.first().toStdString());
        for (int i = 1; i < ddl.size(); ++i)
            indexSql.push_back(ddl.at(i).toStdString());
    }
    return indexSql;
}

using Clock = std::chrono::steady_clock;
double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// One field of a row in COPY's text form, its escapes undone into `out`.
void unescapeCopyText(const char *p, const char *end, std::string &out)
{
    out.clear();
    for (; p < end; ++p) {
        if (*p != '\\' || p + 1 == end) {
            out += *p;
            continue;
        }
        switch (*++p) {
        case 't': out += '\t'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'v': out += '\v'; break;
        default: out += *p;
        }
    }
}

// Binds one field of a COPY text row as parameter `at`, stored as the program stores it.
void bindCopyField(sqlite3_stmt *insert, int at, db::ColumnKind kind, const char *p,
                   const char *end, std::string &scratch)
{
    if (end - p == 2 && p[0] == '\\' && p[1] == 'N') {
        sqlite3_bind_null(insert, at);
        return;
    }
    switch (kind) {
    case db::ColumnKind::Int:
    case db::ColumnKind::SmallInt:
    case db::ColumnKind::BigInt:
    case db::ColumnKind::Flag: {
        long long value = 0;
        std::from_chars(p, end, value);
        sqlite3_bind_int64(insert, at, value);
        return;
    }
    case db::ColumnKind::Float:
    case db::ColumnKind::Amount:
    case db::ColumnKind::Decimal4: {
        double value = 0;
        std::from_chars(p, end, value);
        sqlite3_bind_double(insert, at, value);
        return;
    }
    case db::ColumnKind::Blob: {
        // \\x and two hex digits a byte.
        scratch.clear();
        const auto digit = [](char c) { return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10; };
        for (const char *h = p + 3; h + 1 < end; h += 2)
            scratch += char(digit(h[0]) << 4 | digit(h[1]));
        sqlite3_bind_blob(insert, at, scratch.data(), int(scratch.size()), SQLITE_STATIC);
        return;
    }
    default:
        if (std::memchr(p, '\\', std::size_t(end - p))) {
            unescapeCopyText(p, end, scratch);
            sqlite3_bind_text(insert, at, scratch.data(), int(scratch.size()), SQLITE_STATIC);
        } else {
            sqlite3_bind_text(insert, at, p, int(end - p), SQLITE_STATIC);
        }
    }
}

// The set's rows streamed from the server into a new file's tables as COPY ... TO STDOUT
// hands them over, one snapshot, each row inserted as it arrives (the server writes the
// next rows meanwhile); then the file's indexes built after them.
void backupRaw(benchmark::State &state)
{
    Fixture &f = fixture();
    f.restoreOnce();
    const auto sqlite = db::makeDialect(db::Backend::Sqlite);
    const QString file = f.dir.filePath(QStringLiteral("raw.bak"));
    double streamed = 0;
    double indexes = 0;
    qint64 rows = 0;
    for (auto _ : state) {
        Clock::time_point start = Clock::now();
        PGconn *pg = bench::connectRaw(f.store->databaseName(Code));
        exec(pg, "BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY");
        exec(pg, "SET DateStyle = ISO; SET bytea_output = hex; SET extra_float_digits = 3");
        QFile::remove(file);
        sqlite3 *out = nullptr;
        if (sqlite3_open_v2(file.toUtf8().constData(), &out,
                            SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr)
            != SQLITE_OK)
            throw std::runtime_error("cannot create the raw backup");
        sqliteRun(out, "PRAGMA journal_mode=OFF");
        sqliteRun(out, "PRAGMA synchronous=OFF");
        sqliteRun(out, "PRAGMA locking_mode=EXCLUSIVE");
        sqliteRun(out, "PRAGMA cache_size=" + std::to_string(db::Connection::SqliteCacheKib));
        sqliteRun(out, "BEGIN");
        rows = 0;
        std::vector<std::string> indexSql;
        std::vector<std::string> scratch;
        for (const db::TableDef &t : db::accountTables()) {
            const QStringList ddl = db::renderTable(t, *sqlite);
            sqliteRun(out, ddl.first().toStdString());
            for (int i = 1; i < ddl.size(); ++i)
                indexSql.push_back(ddl.at(i).toStdString());
            if (db::isDerivedTable(t.name))
                continue;
            std::string list;
            std::string marks;
            for (const db::ColumnDef &c : t.columns) {
                list += (list.empty() ? "" : ",") + c.name.toStdString();
                marks += marks.empty() ? "?" : ",?";
            }
            const int n = int(t.columns.size());
            scratch.resize(std::size_t(n));
            sqlite3_stmt *to = sqlitePrepare(out, "INSERT INTO " + t.name.toStdString() + " ("
                                                      + list + ") VALUES (" + marks + ")");
            PGresult *r = PQexec(pg, ("COPY " + t.name.toStdString() + " (" + list
                                      + ") TO STDOUT").c_str());
            if (PQresultStatus(r) != PGRES_COPY_OUT)
                throw std::runtime_error(PQresultErrorMessage(r));
            PQclear(r);
            char *line = nullptr;
            int size;
            while ((size = PQgetCopyData(pg, &line, 0)) > 0) {
                const char *p = line;
                const char *end = line + size - 1;  // the newline
                for (int c = 0; c < n; ++c) {
                    const char *tab = static_cast<const char *>(std::memchr(p, '\t', std::size_t(end - p)));
                    const char *fieldEnd = tab ? tab : end;
                    bindCopyField(to, c + 1, t.columns.at(c).kind, p, fieldEnd, scratch[std::size_t(c)]);
                    p = fieldEnd + 1;
                }
                if (sqlite3_step(to) != SQLITE_DONE)
                    throw std::runtime_error(sqlite3_errmsg(out));
                sqlite3_reset(to);
                PQfreemem(line);
                ++rows;
            }
            while (PGresult *end = PQgetResult(pg))
                PQclear(end);
            sqlite3_finalize(to);
        }
        exec(pg, "COMMIT");
        PQfinish(pg);
        const double copied = secondsSince(start);
        start = Clock::now();
        for (const std::string &sql : indexSql)
            sqliteRun(out, sql);
        sqliteRun(out, "COMMIT");
        sqlite3_close(out);
        const double indexed = secondsSince(start);
        state.SetIterationTime(copied + indexed);
        streamed = copied;
        indexes = indexed;
    }
    state.counters["rows"] = double(rows);
    state.counters["rows_s"] = streamed;
    state.counters["indexes_s"] = indexes;
}

// The shop as a backup of set BENCH, and that set on this computer.
struct EmbeddedFixture
{
    QTemporaryDir dir;
    QString backup;
    std::unique_ptr<db::EmbeddedStore> store;

    EmbeddedFixture()
    {
        backup = shopBackup(dir);
        store = std::make_unique<db::EmbeddedStore>(dir.filePath(QStringLiteral("data")));
        store->createList();
        store->createDatabase(Code);
        store->addToList(Code, QStringLiteral("bench"));
    }
};

EmbeddedFixture &embeddedFixture()
{
    static EmbeddedFixture f;
    return f;
}

void embeddedProgram(benchmark::State &state)
{
    EmbeddedFixture &f = embeddedFixture();
    for (auto _ : state)
        f.store->restore(Code, f.backup);
}

// The limit of a restore on this computer: a new file of the schema's tables, the backup
// attached and each table's rows copied by SQLite itself (INSERT ... SELECT of the schema's
// columns), then the schema's indexes, in one transaction without a journal.
void embeddedRaw(benchmark::State &state)
{
    EmbeddedFixture &f = embeddedFixture();
    const QString file = f.dir.filePath(QStringLiteral("raw.db"));
    db::SqliteReader shop(f.backup);
    qint64 rows = 0;
    for (auto _ : state) {
        sqlite3 *out = newRawFile(file);
        sqliteRun(out, "ATTACH DATABASE 'file:" + f.backup.toStdString() + "?mode=ro' AS bak");
        sqliteRun(out, "BEGIN");
        const std::vector<std::string> indexSql = createTables(out);
        rows = 0;
        for (const db::BackupTable &b : db::backupTables(shop, false)) {
            const std::string list = b.columns.join(',').toStdString();
            const std::string table = b.table->name.toStdString();
            sqliteRun(out, "INSERT INTO main." + table + " (" + list + ") SELECT " + list
                               + " FROM bak." + table);
            rows += sqlite3_changes(out);
        }
        for (const std::string &sql : indexSql)
            sqliteRun(out, sql);
        sqliteRun(out, "COMMIT");
        sqlite3_close(out);
    }
    state.counters["rows"] = double(rows);
}

BENCHMARK(embeddedProgram)->Name("restore_sqlite/program")->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1)->Repetitions(3);
BENCHMARK(embeddedRaw)->Name("restore_sqlite/raw_copy")->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1)->Repetitions(3);
BENCHMARK(program)->Name("restore/program")->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);
BENCHMARK(rawCopy)->Name("restore/raw_copy")->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);
BENCHMARK(backupProgram)->Name("backup/program")->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);
BENCHMARK(backupRaw)->Name("backup/raw")->Unit(benchmark::kSecond)->UseManualTime()->Iterations(1);

// Console output as usual; the best time of each kept for the summary line.
class SummaryReporter : public benchmark::ConsoleReporter
{
public:
    SummaryReporter() : ConsoleReporter(OO_Tabular) {}

    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &run : runs) {
            if (run.run_type != Run::RT_Iteration || run.error_occurred)
                continue;
            const double seconds = run.real_accumulated_time / double(run.iterations);
            double &best = m_best[run.run_name.function_name];
            best = best > 0 ? std::min(best, seconds) : seconds;
            const auto rows = run.counters.find("rows");
            if (rows != run.counters.end())
                m_rows[run.run_name.function_name.substr(0, run.run_name.function_name.find('/'))]
                    = rows->second.value;
            // The raw backup's parts, of its best run.
            if (run.run_name.function_name == "backup/raw" && best == seconds) {
                for (const char *part : {"rows_s", "indexes_s"})
                    m_parts[part] = run.counters.at(part).value;
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }

    void printSummary() const
    {
        const auto embedded = m_best.find("restore_sqlite/program");
        const auto embeddedRaw = m_best.find("restore_sqlite/raw_copy");
        if (embedded != m_best.end() && embeddedRaw != m_best.end())
            std::printf("restore sqlite: %.0f rows, program %.2f s, raw copy %.2f s, "
                        "ratio %.2f, load %s\n",
                        m_rows.at("restore_sqlite"), embedded->second, embeddedRaw->second,
                        embedded->second / embeddedRaw->second, qPrintable(loadAverage()));
        const auto program = m_best.find("restore/program");
        const auto raw = m_best.find("restore/raw_copy");
        if (program != m_best.end() && raw != m_best.end())
            std::printf("restore postgres: %.0f rows, program %.2f s, raw copy %.2f s, "
                        "ratio %.2f, load %s\n",
                        m_rows.at("restore"), program->second, raw->second,
                        program->second / raw->second, qPrintable(loadAverage()));
        const auto backup = m_best.find("backup/program");
        const auto rawBackup = m_best.find("backup/raw");
        if (backup != m_best.end() && rawBackup != m_best.end()) {
            const double withoutIndexes = m_parts.at("rows_s");
            std::printf("backup postgres: %.0f rows, program %.2f s, raw %.2f s (rows %.2f s, "
                        "indexes %.2f s), ratio %.2f, ratio without the indexes %.2f, load %s\n",
                        m_rows.at("backup"), backup->second, rawBackup->second,
                        m_parts.at("rows_s"), m_parts.at("indexes_s"),
                        backup->second / rawBackup->second, backup->second / withoutIndexes,
                        qPrintable(loadAverage()));
        }
    }

private:
    std::map<std::string, double> m_best;
    std::map<std::string, double> m_rows;
    std::map<std::string, double> m_parts;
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
