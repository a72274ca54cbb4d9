#pragma once

struct sqlite3;

namespace db {

// Registers the program's SQL functions (jxc_round, the rounding Dialect::round writes) on
// an SQLite connection. Every Connection does this itself; a connection opened straight
// through SQLite's C library needs it before it runs the program's statements.
void registerSqliteFunctions(sqlite3 *handle);

} // namespace db
