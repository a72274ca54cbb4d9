#include "db/upgrade_steps.h"

#include "db/connection.h"
#include "db/schema_upgrade.h"

namespace db {

// The table of the origins of documents that came from other sites. The documents a set
// holds already came in before origins were recorded: the highest id among them bounds
// those that an import may recognise by id, type, number and date instead of by origin.
void addDocumentOrigins(Connection &conn)
{
    createMissingTable(conn, QStringLiteral("djly"));
    if (!conn.scalar(QStringLiteral("SELECT id FROM djly WHERE zdbh = '' AND yid = 0")).isNull())
        return;
    const qint64 bound = conn.scalar(QStringLiteral("SELECT max(id) FROM prindx")).toLongLong();
    if (bound > 0)
        conn.execute(QStringLiteral("INSERT INTO djly (zdbh, yid, id) VALUES ('', 0, ?)"),
                     {bound});
}

} // namespace db
