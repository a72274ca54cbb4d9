#include "db/upgrade_steps.h"

#include "db/schema_upgrade.h"

namespace db {

// A received document counts as held only where its lines agree too: its origin keeps a
// digest of them. Origins recorded before keep none ('') and are compared as before, by
// their header.
void addOriginLineDigests(Connection &conn)
{
    addMissingColumn(conn, QStringLiteral("djly"), QStringLiteral("mxzy"));
}

} // namespace db
