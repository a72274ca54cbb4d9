/*
 * Leaves the set unchanged: this step never uses its connection.
 */
#include "db/upgrade_steps.h"

#include "db/connection.h"

namespace db {

void addDefaultPrintTemplates(Connection &conn)
{
    Q_UNUSED(conn)
}

} // namespace db
