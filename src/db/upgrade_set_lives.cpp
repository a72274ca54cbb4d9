#include "db/upgrade_steps.h"

#include "db/connection.h"
#include "db/schema_upgrade.h"
#include "db/set_identity.h"

namespace db {

// A set keeps every identity it had with the first document id made under it, so that a
// restore can give it a new one while its documents keep theirs. A set upgraded has had one
// life so far: its identity covers every document it holds.
void addSetLives(Connection &conn)
{
    createMissingTable(conn, QStringLiteral("ztbs"));
    // A set without an identity yet begins its first life here.
    const QString identity = accountSetIdentity(conn);
    if (conn.scalar(QStringLiteral("SELECT count(*) FROM ztbs")).toInt() == 0)
        conn.execute(QStringLiteral("INSERT INTO ztbs (qsid, ztid) VALUES (1, ?)"), {identity});
}

} // namespace db
