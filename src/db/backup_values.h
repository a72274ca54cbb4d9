#pragma once

#include "db/schema.h"

#include <QString>

struct sqlite3_stmt;

namespace db {

// Why the server would refuse the value of column `column` of the current row of `row` for
// a column defined as `def`, in the house's words ("是空的"); empty when it holds it. A
// backup is read through this before its rows go to the server, so that a damaged or
// edited file is refused by name instead of in the server's words.
QString refusedBackupValue(sqlite3_stmt *row, int column, const ColumnDef &def);

// The message refusing a restore: the backup's table `table` holds at its row `row`
// (counted from 1 in the file's order; `key` names it by its key where the table has one)
// a value of column `column` that the server refuses for `why`.
QString refusedBackupMessage(const QString &table, qint64 row, const QString &key,
                             const QString &column, const QString &why);

} // namespace db
