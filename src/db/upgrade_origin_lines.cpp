#include "db/upgrade_steps.h"

#include "db/connection.h"
#include "db/schema.h"
#include "db/schema_upgrade.h"

namespace db {

// A received document counts as held only where its lines agree too: its origin keeps a
// digest of them. Origins recorded before keep none ('') and are compared as before, by
// their header.
void addOriginLineDigests(Connection &conn)
{
    const TableDef &def = *findAccountTable(QStringLiteral("djly"));
    const ColumnDef &digest = *def.column(QStringLiteral("mxzy"));
    if (hasColumn(conn, def.name, digest.name))
        return;
    conn.execute(QStringLiteral("ALTER TABLE %1 ADD COLUMN %2")
                     .arg(def.name, renderColumn(digest, conn.dialect())));
    // The table as a new set writes it, not as the alteration left its text.
    if (conn.backend() == Backend::Sqlite)
        rebuildSqliteTable(conn, def);
}

} // namespace db
