#include "db/upgrade_steps.h"

#include "db/connection.h"
#include "db/schema.h"

namespace db {

// The origins' digests keep no planner statistics on a server: the import analyses the
// origins it grew, and their digests' statistics cost it more than the rest of the table.
void unplanDigests(Connection &conn)
{
    for (const TableDef &t : accountTables()) {
        for (const QString &sql : unplannedColumnsSql(t, conn.dialect()))
            conn.exec(sql);
    }
}

} // namespace db
