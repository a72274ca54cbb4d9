#include "db/upgrade_steps.h"

#include "db/connection.h"
#include "db/db_error.h"
#include "db/schema.h"
#include "db/schema_upgrade.h"

#include <QSqlQuery>

namespace db {

// The numbers of the settings row `xtpz` (digit counts, tax rate, price decimals, switches)
// are NOT NULL with their defaults on both backends, as the schema source has them: a set
// where they allow NULL gets the default in each NULL, then the constraints. A set that has
// them already is left as it is.
void tightenOptionColumns(Connection &conn)
{
    const TableDef *def = findAccountTable(QStringLiteral("xtpz"));
    if (!def)
        throw DbError(QStringLiteral("帐套结构中没有表 xtpz。"));
    QVector<ColumnDef> numbers;
    for (const ColumnDef &c : def->columns) {
        if (c.notNull && !c.defaultValue.isEmpty() && !def->primaryKey.contains(c.name))
            numbers << c;
    }
    // The defaults are the schema source's own literals, never outside text.
    for (const ColumnDef &c : numbers)
        conn.execute(QStringLiteral("UPDATE xtpz SET %1 = %2 WHERE %1 IS NULL")
                         .arg(c.name, c.defaultValue));

    if (conn.backend() == Backend::Postgres) {
        QStringList clauses;
        for (const ColumnDef &c : numbers) {
            clauses << QStringLiteral("ALTER COLUMN %1 SET DEFAULT %2").arg(c.name, c.defaultValue)
                    << QStringLiteral("ALTER COLUMN %1 SET NOT NULL").arg(c.name);
        }
        if (!clauses.isEmpty())
            conn.execute(QStringLiteral("ALTER TABLE xtpz ") + clauses.join(QStringLiteral(", ")));
        return;
    }
    // SQLite changes a column's constraint only by building the table anew.
    bool loose = false;
    db::Rows q = conn.exec(
        QStringLiteral("SELECT name, \"notnull\", dflt_value FROM pragma_table_info('xtpz')"));
    while (q.next()) {
        for (const ColumnDef &c : numbers) {
            if (q.value(0).toString().compare(c.name, Qt::CaseInsensitive) == 0
                && (q.value(1).toInt() == 0 || q.value(2).toString() != c.defaultValue))
                loose = true;
        }
    }
    if (loose)
        rebuildSqliteTable(conn, QStringLiteral("xtpz"));
}

} // namespace db
