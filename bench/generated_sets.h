#pragma once

#include "db/connection.h"

#include <QString>

#include <benchmark/benchmark.h>

#include <functional>
#include <string>
#include <memory>

namespace bench {

// The server of the benches' generated sets: JXC_PG_HOST (127.0.0.1 when unset),
// JXC_PG_PORT, JXC_PG_USER (postgres when unset) and JXC_PG_PASSWORD.
inline db::ServerParams benchServer()
{
    db::ServerParams p;
    p.host = qEnvironmentVariable("JXC_PG_HOST", QStringLiteral("127.0.0.1"));
    p.port = qEnvironmentVariableIntValue("JXC_PG_PORT");
    p.user = qEnvironmentVariable("JXC_PG_USER", QStringLiteral("postgres"));
    p.password = qEnvironmentVariable("JXC_PG_PASSWORD");
    return p;
}

// Opens the generated shops the environment names and hands each to `use`: the SQLite file
// JXC_BENCH_SQLITE (read-only) as "sqlite", the database JXC_BENCH_PG on benchServer() as
// "postgres". Neither set: nothing is opened.
inline void openGeneratedSets(
    const std::function<void(const QString &name, std::unique_ptr<db::Connection> conn)> &use)
{
    const QString file = qEnvironmentVariable("JXC_BENCH_SQLITE");
    if (!file.isEmpty())
        use(QStringLiteral("sqlite"),
            db::Connection::openSqlite(file, 10000, db::Connection::ReadOnly));
    const QString database = qEnvironmentVariable("JXC_BENCH_PG");
    if (!database.isEmpty())
        use(QStringLiteral("postgres"), db::Connection::openPostgres(benchServer(), database));
}

// Opens the generated shops as openGeneratedSets does and hands each to `registerSet` as a
// new `Set`, whose `name` and `conn` it fills.
template <typename Set, typename Register>
void registerGeneratedSets(Register registerSet)
{
    openGeneratedSets([&](const QString &name, std::unique_ptr<db::Connection> conn) {
        auto s = std::make_unique<Set>();
        s->name = name;
        s->conn = std::move(conn);
        registerSet(std::move(s));
    });
}

// Whether each bench runs once only (JXC_BENCH_ONCE set), as the test suite runs them at a
// small size to see that each still matches the program.
inline bool runOnce()
{
    return qEnvironmentVariableIsSet("JXC_BENCH_ONCE");
}

// `b` timed for at least `seconds`, or once only.
inline benchmark::internal::Benchmark *minTime(benchmark::internal::Benchmark *b, double seconds)
{
    return runOnce() ? b->Iterations(1) : b->MinTime(seconds);
}

// Registers `run` on a generated set as "<what>/<set name>": milliseconds of wall time with
// the whole process's CPU time beside it (the server's work shows as the difference), for
// at least `minSeconds`. Returned for a bench to add to.
template <typename Run>
benchmark::internal::Benchmark *addTimed(const std::string &what, const QString &set,
                                         double minSeconds, Run run)
{
    return minTime(benchmark::RegisterBenchmark((what + "/" + set.toStdString()).c_str(), run)
                       ->Unit(benchmark::kMillisecond)
                       ->MeasureProcessCPUTime()
                       ->UseRealTime(),
                   minSeconds);
}

} // namespace bench
