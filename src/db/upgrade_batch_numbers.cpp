#include "db/upgrade_steps.h"

#include "db/connection.h"
#include "db/schema_upgrade.h"

namespace db {

// The batch number of the batch ledger `sppctz` is as wide as a document line's (50). Server
// sets keep their texts in columns without a width.
void widenBatchNumbers(Connection &conn)
{
    if (conn.backend() == Backend::Sqlite)
        rebuildSqliteTable(conn, QStringLiteral("sppctz"));
}

} // namespace db
