// The long run of the crash test: a workstation saving sales, returns and reversals is
// killed 1,000 times (or the number given as the first argument) at random moments; after
// each kill the account set is reopened and checked. On SQLite and, when JXC_PG_PORT names
// a test server, on PostgreSQL. Prints one line per backend; exits 1 on any damage.
#include "bench_shop.h"

#include <QCoreApplication>

#include <cstdio>
#include <cstdlib>
#include <random>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int kills = argc > 1 ? std::atoi(argv[1]) : 1000;
    int status = 0;
    for (const db::Backend backend : {db::Backend::Sqlite, db::Backend::Postgres}) {
        if (!bench::useBackend(backend))
            continue;
        const char *name = backend == db::Backend::Sqlite ? "sqlite" : "postgres";
        testsupport::AccountSet set;
        testsupport::stockDrillShop(set.conn());
        std::mt19937 random(std::random_device{}());
        const testsupport::CrashRun run =
            testsupport::crashDrill([&set] { return set.openAnother(); }, kills, random);
        std::printf("crash %s: %d kills, %lld saves reported, %s\n", name, run.kills,
                    run.acknowledged, run.damage.isEmpty() ? "no damage" : "DAMAGE:");
        for (const QString &line : run.damage)
            std::printf("  %s\n", qPrintable(line));
        if (!run.damage.isEmpty())
            status = 1;
    }
    return status;
}
