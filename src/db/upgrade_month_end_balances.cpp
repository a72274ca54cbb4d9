#include "db/upgrade_steps.h"

#include "db/connection.h"
#include "db/month_end_balances.h"
#include "db/schema_upgrade.h"

namespace db {

// The month-end balances of the goods in each warehouse, filled from the movement summary
// (whole by now: the steps before this one keep it). Run again, it fills them anew.
void addMonthEndBalances(Connection &conn)
{
    createMissingTable(conn, QStringLiteral("kcymjc"));
    createMissingIndexes(conn, QStringLiteral("kcymjc"));
    rebuildMonthEndBalances(conn);
}

} // namespace db
