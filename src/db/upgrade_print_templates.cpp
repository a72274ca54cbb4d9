#include "db/upgrade_steps.h"

#include "db/connection.h"
#include "db/seed_reports.h"

namespace db {

// Sets made before every document printed out of the box get the default template of each
// document print key that has none; a key with templates of the shop's own is left as it is.
void addDefaultPrintTemplates(Connection &conn)
{
    seed::insertDefaultReports(conn);
}

} // namespace db
