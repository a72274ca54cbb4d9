#include "db/upgrade_steps.h"

#include "db/connection.h"
#include "db/schema.h"
#include "db/schema_upgrade.h"

namespace db {

// What a till's file held when it was last imported in full, and the triggers that drop it
// once it could be untrue. Nothing is remembered yet: each site's next import reads its
// file whole, as before. Run again, it makes the triggers anew.
void addImportedContents(Connection &conn)
{
    createMissingTable(conn, QStringLiteral("zdwj"));
    const QStringList triggers{QStringLiteral("zdwj_origin_del"), QStringLiteral("zdwj_origin_upd"),
                               QStringLiteral("zdwj_document_del"),
                               QStringLiteral("zdwj_document_upd")};
    if (conn.backend() == Backend::Sqlite) {
        for (const QString &trigger : triggers)
            conn.exec(QStringLiteral("DROP TRIGGER IF EXISTS %1").arg(trigger));
    } else {
        for (int i = 0; i < triggers.size(); ++i)
            conn.exec(QStringLiteral("DROP TRIGGER IF EXISTS %1 ON %2")
                          .arg(triggers.at(i), i < 2 ? QStringLiteral("djly") : QStringLiteral("prindx")));
        for (const char *function : {"zdwj_origins", "zdwj_documents", "zdwj_document"})
            conn.exec(QStringLiteral("DROP FUNCTION IF EXISTS %1()").arg(QLatin1String(function)));
    }
    conn.exec(QStringLiteral("DELETE FROM zdwj"));
    conn.executeScript(renderImportedContentsGuards(conn.dialect()));
}

} // namespace db
