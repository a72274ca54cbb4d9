#include "db/upgrade_steps.h"

#include "db/connection.h"
#include "db/schema.h"
#include "db/schema_upgrade.h"

namespace db {

// The count of each type's non-reversal documents per date, kept by triggers on prindx, so
// that numbering reads one row: the table, its triggers, and the counts of the documents
// the set holds. Run again, it makes the triggers and counts anew.
void addBillNumberCounters(Connection &conn)
{
    createMissingTable(conn, QStringLiteral("djbhjs"));
    if (conn.backend() == Backend::Sqlite) {
        for (const char *trigger : {"djbhjs_ins", "djbhjs_del", "djbhjs_upd"})
            conn.exec(QStringLiteral("DROP TRIGGER IF EXISTS %1").arg(QLatin1String(trigger)));
    } else {
        for (const char *trigger : {"djbhjs_ins", "djbhjs_del", "djbhjs_upd"})
            conn.exec(QStringLiteral("DROP TRIGGER IF EXISTS %1 ON prindx")
                          .arg(QLatin1String(trigger)));
        conn.exec(QStringLiteral("DROP FUNCTION IF EXISTS djbhjs_count()"));
    }
    conn.exec(QStringLiteral("DELETE FROM djbhjs"));
    conn.executeScript(renderBillCounter(conn.dialect()));
    conn.exec(billCounterFillSql());
}

} // namespace db
