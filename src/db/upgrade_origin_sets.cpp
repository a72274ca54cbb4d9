#include "db/upgrade_steps.h"

#include "db/connection.h"
#include "db/schema.h"
#include "db/schema_upgrade.h"

namespace db {

namespace {

void addColumn(Connection &conn, const TableDef &def, const QString &name)
{
    const ColumnDef &c = *def.column(name);
    if (hasColumn(conn, def.name, c.name))
        return;
    QString column = c.name + QLatin1Char(' ') + conn.dialect().columnType(c.kind, c.width);
    if (c.notNull)
        column += QStringLiteral(" NOT NULL");
    if (!c.defaultValue.isEmpty())
        column += QStringLiteral(" DEFAULT ") + c.defaultValue;
    if (c.checksWidth())
        column += QLatin1Char(' ') + widthCheckSql(c, conn.dialect());
    conn.execute(QStringLiteral("ALTER TABLE %1 ADD COLUMN %2").arg(def.name, column));
}

} // namespace

// Every set gets an identity of its own (made by the step that keeps the set's lives), and
// an origin names the set a document was made in: ids start again at a reset, so a site and
// an id alone can name two documents. The origins recorded before name no set ('') and are
// recognised by their site as before. They are keyed by the document here from now on, so
// that a second document claiming a known origin is kept beside the first.
void addOriginSets(Connection &conn)
{
    const TableDef &sets = *findAccountTable(QStringLiteral("ztxx"));
    addColumn(conn, sets, QStringLiteral("ztid"));
    const TableDef &origins = *findAccountTable(QStringLiteral("djly"));
    addColumn(conn, origins, QStringLiteral("ztid"));
    if (conn.backend() == Backend::Sqlite) {
        // The tables as a new set writes them, with the new key.
        rebuildSqliteTable(conn, sets);
        rebuildSqliteTable(conn, origins);
    } else {
        conn.execute(QStringLiteral("ALTER TABLE djly DROP CONSTRAINT IF EXISTS djly_pkey"));
        conn.execute(QStringLiteral("ALTER TABLE djly ADD PRIMARY KEY (id, yid)"));
    }
    createMissingIndexes(conn, origins.name);
}

} // namespace db
