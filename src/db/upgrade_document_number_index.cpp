#include "db/upgrade_steps.h"

#include "db/schema_upgrade.h"

namespace db {

// A document imported from another site keeps its number unless the set already has a
// document of that type and number; that look-up ran over every header of the set, once per
// imported document. The index on (type, number) makes it one probe.
void addDocumentNumberIndex(Connection &conn)
{
    createMissingIndexes(conn, QStringLiteral("prindx"));
}

} // namespace db
