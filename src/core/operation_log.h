#pragma once

#include <QDateTime>
#include <QString>

namespace db {
class Connection;
}

namespace core {

// The operation log (table `sjlog`) keeps at most this many rows: once its highest id has
// reached it, nothing more is written until rows are deleted.
constexpr int OperationLogCapacity = 20000;

// Writes one row of the operation log: id max(id) + 1, the operator's name, `title` and
// `at` to the minute (seconds dropped). Writes nothing when that id would pass
// OperationLogCapacity. Returns true either way; database errors throw db::DbError.
// Outside a transaction it runs in one of its own, holding the log's id while it writes,
// so that two workstations logging at the same moment never take the same id.
bool LogOperation(db::Connection &conn, const QString &operatorName, const QString &title,
                  const QDateTime &at = QDateTime::currentDateTime());

} // namespace core
