#include "db/upgrade_steps.h"

#include "db/connection.h"
#include "db/schema.h"
#include "db/schema_upgrade.h"

namespace db {

// The origin of an imported document also keeps the number it had at its site: the clerk
// looks a till's receipt up by it, and a reversal that arrives later finds its renumbered
// original by it. Origins recorded before keep no number (it may have been replaced here).
void addOriginNumbers(Connection &conn)
{
    const TableDef &def = *findAccountTable(QStringLiteral("djly"));
    const ColumnDef &number = *def.column(QStringLiteral("ydjbh"));
    if (!hasColumn(conn, def.name, number.name)) {
        QString column = number.name + QLatin1Char(' ')
                         + conn.dialect().columnType(number.kind, number.width);
        if (number.checksWidth())
            column += QLatin1Char(' ') + widthCheckSql(number, conn.dialect());
        conn.execute(QStringLiteral("ALTER TABLE %1 ADD COLUMN %2").arg(def.name, column));
        // The table as a new set writes it, not as the alteration left its text.
        if (conn.backend() == Backend::Sqlite)
            rebuildSqliteTable(conn, def);
    }
    createMissingIndexes(conn, def.name);
}

} // namespace db
