#include "db/upgrade_steps.h"

#include "db/schema_upgrade.h"

namespace db {

// A received document counts as held only where everything it stores agrees: its origin
// keeps a digest of all of it. Origins recorded before keep none ('') and are compared as
// before, by their header and lines.
void addOriginContentDigests(Connection &conn)
{
    addMissingColumn(conn, QStringLiteral("djly"), QStringLiteral("nrzy"));
}

} // namespace db
