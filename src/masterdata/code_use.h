#pragma once

#include <QString>

namespace db {
class Connection;
}

namespace masterdata {

// Whether a row of another table names `code` of master table `table`: such a code may
// neither be deleted nor changed (the database refuses both). The tables that count are
// those of the schema's use guards; a table without a guard is never in use.
bool isCodeInUse(db::Connection &conn, const QString &table, const QString &code);

} // namespace masterdata
