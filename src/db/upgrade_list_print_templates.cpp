#include "db/upgrade_steps.h"

#include "db/seed_reports.h"

namespace db {

// Sets made before the ledgers and statistics printed out of the box, and later before the
// master lists, opening balances and the document query did, get the default template of
// each of their print keys that has none; a key with templates of the shop's own is left
// as it is.
void addListPrintTemplates(Connection &conn)
{
    seed::insertDefaultListReports(conn);
}

} // namespace db
