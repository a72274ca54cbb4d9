#include "db/upgrade_steps.h"

#include "db/connection.h"
#include "db/schema_upgrade.h"

namespace db {

// The set keeps which identities it received documents under for each first site, so that
// a site that turns up under another one is named: those it recorded so far are the
// origins' own.
void addSiteSets(Connection &conn)
{
    createMissingTable(conn, QStringLiteral("zdzt"));
    conn.execute(QStringLiteral("INSERT INTO zdzt (zdbh, ztid) SELECT DISTINCT o.zdbh, o.ztid "
                                "FROM djly o WHERE o.yid > 0 AND o.ztid <> '' AND NOT EXISTS "
                                "(SELECT 1 FROM zdzt s WHERE s.zdbh = o.zdbh AND s.ztid = o.ztid)"));
}

} // namespace db
