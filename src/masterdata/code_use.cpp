/*
 * Finds the use guards for the master table, matching its name without regard to case, and counts
 * the rows in each guarding table's column that equal the code.
 */
#include "masterdata/code_use.h"

#include "db/connection.h"
#include "db/schema.h"

namespace masterdata {

bool isCodeInUse(db::Connection &conn, const QString &table, const QString &code)
{
    for (const db::UseGuard &guard : db::useGuards()) {
        if (guard.table.compare(table, Qt::CaseInsensitive) != 0)
            continue;
        for (const db::UseGuard::User &user : guard.users) {
            const QString sql = QStringLiteral("select count(*) from %1 where %2 = ?")
                                    .arg(user.table, user.column);
            // The first count above zero ends the search; with no matching guard the result is
            // false.
            if (conn.scalar(sql, {code}).toLongLong() > 0)
                return true;
        }
    }
    return false;
}

} // namespace masterdata
