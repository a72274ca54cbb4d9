#include "db/upgrade_steps.h"

#include "db/connection.h"
#include "db/schema.h"
#include "db/schema_upgrade.h"

namespace db {

// A life the set took from another set's backup went on in that set: the set keeps which of
// its lives it made itself. Those it had so far count as its own, as they were taken.
void addSharedLives(Connection &conn)
{
    const TableDef &def = *findAccountTable(QStringLiteral("ztbs"));
    const ColumnDef &shared = *def.column(QStringLiteral("gy"));
    if (hasColumn(conn, def.name, shared.name))
        return;
    conn.execute(QStringLiteral("ALTER TABLE %1 ADD COLUMN %2")
                     .arg(def.name, renderColumn(shared, conn.dialect())));
    // The table as a new set writes it, not as the alteration left its text.
    if (conn.backend() == Backend::Sqlite)
        rebuildSqliteTable(conn, def);
}

} // namespace db
