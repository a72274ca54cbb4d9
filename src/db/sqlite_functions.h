#pragma once

#include <QString>

struct sqlite3;

namespace db {

// Opens the SQLite file `path` straight through SQLite's C library with `flags`
// (SQLITE_OPEN_*); throws DbError, with SQLite's reason, when it cannot. The caller closes
// the handle.
sqlite3 *openSqliteFile(const QString &path, int flags);

// Registers the program's SQL functions (jxc_round, the rounding Dialect::round writes) on
// an SQLite connection. Every Connection does this itself; a connection opened straight
// through SQLite's C library needs it before it runs the program's statements.
void registerSqliteFunctions(sqlite3 *handle);

} // namespace db
