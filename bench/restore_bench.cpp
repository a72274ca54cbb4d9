// What a restore onto the server costs: a generated shop (JXC_BENCH_SQLITE=<file>, made by
// tests/generator's generate_shop) restored into a set on the server named by JXC_PG_PORT
// (and JXC_PG_HOST, JXC_PG_USER, JXC_PG_PASSWORD) through the program's restore, beside the
// limit: the same rows, already in COPY's text form in memory, streamed with libpq into the
// same tables emptied in one transaction. The set's tables keep the indexes a new set has.
// Prints
//     restore postgres: <rows> rows, program <s> s, raw copy <s> s, ratio <r>, load <loadavg>
// with the best of the repetitions of each.
#include "db/account_set_store.h"
#include "db/connection.h"
#include "db/schema.h"
#include "db/server_pipeline.h"
#include "db/server_store.h"
#include "generated_sets.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <libpq-fe.h>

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
        const QString shop = qEnvironmentVariable("JXC_BENCH_SQLITE");
        if (shop.isEmpty())
            throw std::runtime_error("JXC_BENCH_SQLITE names no generated shop");
        backup = dir.filePath(QStringLiteral("shop.bak"));
        if (!QFile::copy(shop, backup))
            throw std::runtime_error("cannot copy the shop");
        QFile::setPermissions(backup, QFile::ReadOwner | QFile::WriteOwner);
        {
            auto conn = db::Connection::openSqlite(backup);
            db::stampAccountSet(*conn, Code);
            conn->scalar(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
            conn->scalar(QStringLiteral("PRAGMA journal_mode=DELETE"));
        }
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
            std::string data;
            PGresult *r = PQexec(pg, ("COPY " + t.name.toStdString() + " TO STDOUT").c_str());
            if (PQresultStatus(r) != PGRES_COPY_OUT)
                throw std::runtime_error(PQresultErrorMessage(r));
            PQclear(r);
            char *line = nullptr;
            int n;
            while ((n = PQgetCopyData(pg, &line, 0)) > 0) {
                data.append(line, std::size_t(n));
                PQfreemem(line);
                ++rows;
            }
            while (PGresult *end = PQgetResult(pg))
                PQclear(end);
            copyRows.emplace_back(t.name, std::move(data));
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
    f.readCopyRows();
    state.counters["rows"] = double(f.rows);
}

void rawCopy(benchmark::State &state)
{
    Fixture &f = fixture();
    if (f.copyRows.empty()) {
        f.store->restore(Code, f.backup);
        f.readCopyRows();
    }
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

BENCHMARK(program)->Name("restore/program")->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);
BENCHMARK(rawCopy)->Name("restore/raw_copy")->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);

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
                m_rows = rows->second.value;
        }
        ConsoleReporter::ReportRuns(runs);
    }

    void printSummary() const
    {
        const auto program = m_best.find("restore/program");
        const auto raw = m_best.find("restore/raw_copy");
        if (program == m_best.end() || raw == m_best.end())
            return;
        std::printf("restore postgres: %.0f rows, program %.2f s, raw copy %.2f s, ratio %.2f, "
                    "load %s\n",
                    m_rows, program->second, raw->second, program->second / raw->second,
                    qPrintable(loadAverage()));
    }

private:
    std::map<std::string, double> m_best;
    double m_rows = 0;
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
