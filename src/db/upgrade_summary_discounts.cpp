#include "db/upgrade_steps.h"

#include "db/connection.h"
#include "db/movement_summary.h"
#include "db/schema.h"
#include "db/schema_upgrade.h"

namespace db {

// The movement summary also keeps the discounted amount of the lines (zkje), so that a
// period's whole months of purchases and sales are read from it, not from the lines. The
// summary is filled anew from the lines: its other sums come out as they were.
void addSummaryDiscounts(Connection &conn)
{
    const TableDef &def = *findAccountTable(QStringLiteral("kcydhz"));
    const ColumnDef &zkje = *def.column(QStringLiteral("zkje"));
    if (!hasColumn(conn, def.name, zkje.name)) {
        conn.execute(QStringLiteral("ALTER TABLE %1 ADD COLUMN %2")
                         .arg(def.name, renderColumn(zkje, conn.dialect())));
        // The table as a new set writes it, not as the alteration left its text.
        if (conn.backend() == Backend::Sqlite)
            rebuildSqliteTable(conn, def);
    }
    rebuildSummaryRows(conn);
}

} // namespace db
