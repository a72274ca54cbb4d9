#include "db/upgrade_steps.h"

#include "db/connection.h"
#include "db/schema.h"
#include "db/schema_upgrade.h"

namespace db {

// The ledgers read one goods item's lines in document order, and the documents of a partner,
// handler, department, account or second warehouse over a period. The goods, partner,
// handler and account indexes gain the document id or the date (the old ones, prefixes of
// the new, are dropped); the department and the second warehouse get one.
void addLedgerIndexes(Connection &conn)
{
    QStringList drops;
    QStringList tables;
    for (const TableDef &t : accountTables()) {
        for (const IndexDef &i : t.indexes) {
            if (i.name == QStringLiteral("ix_%1_spbm_id").arg(t.name)) {
                drops << QStringLiteral("DROP INDEX IF EXISTS ix_%1_spbm").arg(t.name);
                tables << t.name;
            }
        }
    }
    for (const char *old : {"ix_prindx_dwbm", "ix_prindx_jsr", "ix_prindx_xjyhbm"})
        drops << QStringLiteral("DROP INDEX IF EXISTS %1").arg(QLatin1String(old));
    tables << QStringLiteral("prindx");
    conn.executeScript(drops);
    for (const QString &t : tables)
        createMissingIndexes(conn, t);
}

} // namespace db
