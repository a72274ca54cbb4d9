#include "db/planner_statistics.h"

#include "db/connection.h"
#include "db/db_error.h"
#include "db/schema.h"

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

void refreshPlannerStatistics(Connection &conn, const QStringList &tables)
{
    if (conn.backend() != Backend::Postgres)
        return;
    const QStringList names = tables.isEmpty() ? presentAccountTables(conn) : tables;
    if (names.isEmpty())
        return;
    // One statement for all: the server samples each table once.
    const QString sql = QStringLiteral("ANALYZE ") + names.join(QStringLiteral(", "));
    if (conn.inTransaction()) {
        conn.exec(sql);
        return;
    }
    try {
        conn.exec(sql);
    } catch (const DbError &) {
        // What was saved before stands; the statistics only make reads faster, and the
        // server's own analysis catches up later.
    }
}

} // namespace db
