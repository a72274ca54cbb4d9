#pragma once

#include "db/connection.h"
#include "support/account_fixture.h"

#include <QString>

namespace testsupport {

inline int rowCount(db::Connection &conn, const QString &table)
{
    return conn.scalar(QStringLiteral("SELECT count(*) FROM ") + table).toInt();
}

// From now on every `event` ("DELETE", "UPDATE" or "INSERT") on `table` fails. SQLite
// refuses per row, so the table must hold a row for DELETE and UPDATE to fail.
inline void failOn(db::Connection &conn, const QString &table, const QString &event)
{
    if (conn.backend() == db::Backend::Sqlite) {
        conn.execute(QStringLiteral("CREATE TRIGGER injected_%1_%2 BEFORE %2 ON %1 "
                                    "BEGIN SELECT RAISE(ABORT, 'injected failure'); END")
                         .arg(table, event));
        return;
    }
    conn.execute(QStringLiteral("CREATE OR REPLACE FUNCTION injected_failure() RETURNS trigger "
                                "AS $$ BEGIN RAISE EXCEPTION 'injected failure'; END $$ "
                                "LANGUAGE plpgsql"));
    conn.execute(QStringLiteral("CREATE TRIGGER injected_%1_%2 BEFORE %2 ON %1 "
                                "FOR EACH STATEMENT EXECUTE FUNCTION injected_failure()")
                     .arg(table, event));
}

} // namespace testsupport
