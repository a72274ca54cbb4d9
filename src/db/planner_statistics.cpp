#include "db/planner_statistics.h"

#include "db/connection.h"
#include "db/db_error.h"
#include "db/schema.h"

#include <QScopeGuard>
#include <QSet>

namespace db {

namespace {

// The account tables the database holds (a plain ANALYZE would go through the server's
// own catalogs too).
QStringList presentAccountTables(Connection &conn)
{
    QSet<QString> present;
    db::Rows q = conn.exec(conn.dialect().tableListSql());
    while (q.next())
        present.insert(q.value(0).toString().toLower());
    QStringList tables;
    for (const TableDef &t : accountTables()) {
        if (present.contains(t.name.toLower()))
            tables << t.name;
    }
    return tables;
}

} // namespace

void refreshPlannerStatistics(Connection &conn, const QStringList &tables, int sampleTarget)
{
    if (conn.backend() != Backend::Postgres)
        return;
    const QStringList names = tables.isEmpty() ? presentAccountTables(conn) : tables;
    if (names.isEmpty())
        return;
    // One statement for all: the server samples each table once.
    const QString sql = QStringLiteral("ANALYZE ") + names.join(QStringLiteral(", "));
    const auto analyse = [&] {
        if (sampleTarget <= 0) {
            conn.exec(sql);
        } else {
            conn.exec(QStringLiteral("SET default_statistics_target = %1").arg(sampleTarget));
            // The session's own target again, whatever happened: a failed transaction undoes
            // the setting with it.
            const auto reset = qScopeGuard([&] {
                try {
                    conn.exec(QStringLiteral("RESET default_statistics_target"));
                } catch (const DbError &) {
                }
            });
            conn.exec(sql);
        }
        // The statements the connection keeps planned again on the statistics as they are
        // now; not inside a transaction, which a statement the server no longer held would
        // fail.
        if (!conn.inTransaction())
            conn.replanKeptStatements();
    };
    if (conn.inTransaction()) {
        analyse();
        return;
    }
    try {
        analyse();
    } catch (const DbError &) {
        // What was saved before stands; the statistics only make reads faster, and the
        // server's own analysis catches up later.
    }
}

} // namespace db
