// What the business-document query costs to show 100,000 rows of a large set: the list's
// statement run and every row read into the list's values (documents::documentRows, what
// Tywdjcx::reload shows), on the SQLite set named by JXC_BENCH_SET (a generated shop of
// about 1,000,000 lines) and, when JXC_PG_PORT names a test server, on a server database
// filled with the headers and names of that set. The period runs from the set's first
// date to the date of its 100,000th document. Prints, one line each,
//     list <backend>: <n> rows in <ms> ms
#include "db/connection.h"
#include "documents/document_query.h"
#include "generated_sets.h"
#include "support/account_fixture.h"

#include <QCoreApplication>
#include <QSqlQuery>
#include <QSqlRecord>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>

namespace {

QString setPath()
{
    return QString::fromLocal8Bit(qgetenv("JXC_BENCH_SET"));
}

// The period that holds the set's first 100,000 documents (a few more: the last day whole).
documents::DocumentCriteria hundredThousand(db::Connection &conn)
{
    documents::DocumentCriteria c;
    c.start = db::toDate(conn.scalar(QStringLiteral("SELECT min(rq) FROM prindx")));
    c.end = db::toDate(conn.scalar(
        QStringLiteral("SELECT max(rq) FROM (SELECT rq FROM prindx ORDER BY rq LIMIT 100000) f")));
    return c;
}

// Copies the columns the list reads of `table` from `from` into `to`, 500 rows a statement.
void copyColumns(db::Connection &from, db::Connection &to, const QString &table,
                 const QStringList &columns)
{
    db::Rows q = from.exec(QStringLiteral("SELECT %1 FROM %2")
                                .arg(columns.join(QStringLiteral(", ")), table));
    const QString row = QLatin1Char('(')
        + QStringList(columns.size(), QStringLiteral("?")).join(QStringLiteral(", "))
        + QLatin1Char(')');
    QVariantList values;
    int rows = 0;
    const auto flush = [&] {
        if (rows == 0)
            return;
        to.execute(QStringLiteral("INSERT INTO %1 (%2) VALUES %3")
                       .arg(table, columns.join(QStringLiteral(", ")),
                            QStringList(rows, row).join(QStringLiteral(", "))),
                   values);
        values.clear();
        rows = 0;
    };
    while (q.next()) {
        for (int c = 0; c < columns.size(); ++c)
            values << q.value(c);
        if (++rows == 500)
            flush();
    }
    flush();
}

// The server database with the set's headers, kept for all runs of the benchmark.
db::Connection &serverCopy(db::Connection &source)
{
    static std::unique_ptr<testsupport::AccountSet> set;
    if (!set) {
        qputenv("JXC_TEST_BACKEND", "postgres");
        set = std::make_unique<testsupport::AccountSet>();
        db::Connection &conn = set->conn();
        db::Transaction tx(conn);
        conn.execute(QStringLiteral("TRUNCATE prindx, wldwbm, ygbm, bmbm"));
        copyColumns(source, conn, QStringLiteral("prindx"),
                    {"id", "rq", "djbh", "djlx", "dwbm", "zy", "je", "jsr", "bmbm", "zdr",
                     "hcbz", "hcd", "djgs", "xjyhbm", "sfje", "ye", "ckbm"});
        copyColumns(source, conn, QStringLiteral("wldwbm"), {"dwbm", "dwmc"});
        copyColumns(source, conn, QStringLiteral("ygbm"), {"YGBM", "YGMC"});
        copyColumns(source, conn, QStringLiteral("bmbm"), {"bmbm", "bmmc"});
        tx.commit();
        conn.exec(QStringLiteral("ANALYZE"));
    }
    return set->conn();
}

std::map<std::string, std::pair<double, std::size_t>> results;

void list(benchmark::State &state, bool server)
{
    if (setPath().isEmpty()) {
        state.SkipWithError("no set (JXC_BENCH_SET)");
        return;
    }
    if (server && !qEnvironmentVariableIsSet("JXC_PG_PORT")) {
        state.SkipWithError("no PostgreSQL test server (JXC_PG_PORT)");
        return;
    }
    const auto source = db::Connection::openSqlite(setPath(), 10000, db::Connection::ReadOnly);
    db::Connection &conn = server ? serverCopy(*source) : *source;
    const documents::DocumentCriteria criteria = hundredThousand(conn);
    // One read before the measured ones: the first pulls the set's pages into the caches.
    std::size_t rows = documents::documentRows(conn, criteria).size();
    for (auto _ : state) {
        const auto read = documents::documentRows(conn, criteria);
        rows = read.size();
        benchmark::DoNotOptimize(read.data());
    }
    state.counters["rows"] = double(rows);
    results[server ? "postgres" : "sqlite"] = {0, rows};
}

// Several reads each (a single one of about a second would be the whole measure, and the
// first reads after a larger one also pay for the memory the allocator has given back).
void registerLists()
{
    for (const bool server : {false, true}) {
        bench::minTime(benchmark::RegisterBenchmark(server ? "list/postgres" : "list/sqlite", list, server)
                           ->Unit(benchmark::kMillisecond)
                           ->UseRealTime(),
                       3);
    }
}

// Console output as usual; the time of each backend kept for the summary lines.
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
            const std::string name = run.benchmark_name();
            const std::string backend =
                name.find("postgres") != std::string::npos ? "postgres" : "sqlite";
            results[backend].first = run.GetAdjustedRealTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }

    static void printSummary()
    {
        for (const auto &[backend, result] : results) {
            if (result.first > 0)
                std::printf("list %s: %zu rows in %.0f ms\n", backend.c_str(), result.second,
                            result.first);
        }
    }
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    registerLists();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    SummaryReporter::printSummary();
    benchmark::Shutdown();
    return 0;
}
