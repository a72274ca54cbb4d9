#include "db/upgrade_steps.h"

#include "db/connection.h"
#include "db/movement_summary.h"
#include "db/schema_upgrade.h"

namespace db {

// The stock movement summary and its rows for the documents the set holds. Run again, it
// fills the table anew from the lines.
void addMovementSummary(Connection &conn)
{
    createMissingTable(conn, QStringLiteral("kcydhz"));
    createMissingIndexes(conn, QStringLiteral("kcydhz"));
    rebuildSummaryRows(conn);
}

} // namespace db
