#include "db/upgrade_steps.h"

#include "db/connection.h"
#include "db/schema_upgrade.h"

namespace db {

// A ledger of one goods item reads the lines of the period's documents only: the lines whose
// ids lie between the period's first and last document id. The index on (date, id) gives
// that range without reading the headers; it serves every read by date the index on the date
// alone served, and takes its place.
void addPeriodIdIndex(Connection &conn)
{
    conn.execute(QStringLiteral("DROP INDEX IF EXISTS ix_prindx_rq"));
    createMissingIndexes(conn, QStringLiteral("prindx"));
}

} // namespace db
