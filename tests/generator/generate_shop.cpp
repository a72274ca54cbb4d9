// Writes a generated shop of two years into a new account set:
//   generate_shop LINES FILE.db [SEED]        an SQLite account-set file (replaced)
//   generate_shop LINES pg:NAME [SEED]        database NAME on the PostgreSQL server named by
//                                             JXC_PG_HOST, JXC_PG_PORT, JXC_PG_USER and
//                                             JXC_PG_PASSWORD (dropped and made anew)
// and prints what it saved and how long it took. With JXC_CHECK=1 it runs the invariant
// checker afterwards.
#include "db/account_template.h"
#include "db/connection.h"
#include "db/server_store.h"
#include "documents/invariant_checker.h"
#include "generator/shop_generator.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>

#include <cstdio>

namespace {

db::ServerParams server()
{
    db::ServerParams p;
    p.host = qEnvironmentVariable("JXC_PG_HOST", QStringLiteral("127.0.0.1"));
    p.port = qEnvironmentVariableIntValue("JXC_PG_PORT");
    p.user = qEnvironmentVariable("JXC_PG_USER", QStringLiteral("postgres"));
    p.password = qEnvironmentVariable("JXC_PG_PASSWORD");
    return p;
}

std::unique_ptr<db::Connection> makeSet(const QString &target)
{
    // Any target without the pg: prefix is taken as a file path. An existing file is deleted
    // first, so the account set is always built from nothing.
    if (!target.startsWith(QLatin1String("pg:"))) {
        QFile::remove(target);
        db::buildAccountSetFile(target);
        return db::Connection::openSqlite(target);
    }
    // Drops the three-character prefix, so pg:shop2 names the database shop2.
    const QString name = target.mid(3);
    // The name goes into DDL text: plain lower-case identifiers only.
    if (!QRegularExpression(QStringLiteral("^[a-z][a-z0-9_]{0,40}$")).match(name).hasMatch())
        throw std::runtime_error("the database name must be a lower-case identifier");
    {
        // The admin connection to the postgres database lives only in this block and is destroyed
        // before the new database is opened.
        auto admin = db::Connection::openPostgres(server(), QStringLiteral("postgres"));
        // WITH (FORCE) lets the drop go through even while other sessions are connected to the
        // database.
        admin->execute(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(name));
        db::createServerDatabase(*admin, name);
    }
    auto conn = db::Connection::openPostgres(server(), name);
    db::createAccountSchema(*conn);
    return conn;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    // Exit code 2 marks a usage error, and exit code 1 marks a failure or invariant problems.
    if (args.size() < 3) {
        std::fprintf(stderr, "usage: generate_shop LINES FILE.db|pg:NAME [SEED]\n");
        return 2;
    }
    bool ok = false;
    // A count that is not a plain integer, such as 1e3, fails toLongLong and is rejected just like
    // a count under 100.
    const qint64 lines = args.at(1).toLongLong(&ok);
    if (!ok || lines < 100) {
        std::fprintf(stderr, "LINES must be a number of at least 100\n");
        return 2;
    }
    // The seed defaults to 29, and a seed that is not a number becomes 0 through toUInt.
    const quint32 seed = args.size() > 3 ? args.at(3).toUInt() : 29;
    try {
        auto conn = makeSet(args.at(2));
        const testsupport::ShopReport r = testsupport::generateShop(
            *conn, lines, seed, [lines](qint64 done) {
                // The leading carriage return rewrites the same terminal line on every progress
                // call.
                std::fprintf(stderr, "\r%lld / %lld lines", qlonglong(done), qlonglong(lines));
            });
        std::fprintf(stderr, "\n");
        std::printf("lines %lld, documents %lld (reversals %lld), orders %lld, back-dated %lld, "
                    "post-dated %lld, %.1f s\n",
                    qlonglong(r.lines), qlonglong(r.documents), qlonglong(r.reversals),
                    qlonglong(r.orders), qlonglong(r.backDated), qlonglong(r.postDated),
                    r.seconds);
        // Per-type counts start at index 1 and are printed eight to a row: at t = 8 and t = 16, t
        // % 8 is 0, so a newline follows instead of a space.
        for (int t = 1; t < int(r.perType.size()); ++t)
            std::printf("%d:%lld%s", t, qlonglong(r.perType[size_t(t)]), t % 8 ? " " : "\n");
        std::printf("\n");
        // Only the exact value 1 turns the check on.
        if (qgetenv("JXC_CHECK") == "1") {
            QElapsedTimer timer;
            timer.start();
            const QStringList problems = documents::checkInvariants(*conn);
            std::printf("invariant checker: %lld problems, %.1f s\n", qlonglong(problems.size()),
                        timer.elapsed() / 1000.0);
            // Only the first 20 problems are printed, while the count above covers them all.
            for (int i = 0; i < problems.size() && i < 20; ++i)
                std::printf("  %s\n", qPrintable(problems.at(i)));
            if (!problems.isEmpty())
                return 1;
        }
    } catch (const std::exception &e) {
        // The leading newline ends any unfinished progress line before the message is printed.
        std::fprintf(stderr, "\n%s\n", e.what());
        return 1;
    }
    return 0;
}
