#include "db/upgrade_steps.h"

#include "db/schema_upgrade.h"

namespace db {

// A life the set took from another set's backup went on in that set: the set keeps which of
// its lives it made itself. Those it had so far count as its own, as they were taken.
void addSharedLives(Connection &conn)
{
    addMissingColumn(conn, QStringLiteral("ztbs"), QStringLiteral("gy"));
}

} // namespace db
