#pragma once

#include <QSqlDatabase>
#include <QSqlError>
#include <QString>

struct sqlite3;
struct sqlite3_stmt;
class QVariant;

// What the connection's own sources share about the driver under it.
namespace db::detail {

// The SQLite handle under a Qt connection, or null.
sqlite3 *sqliteHandle(const QSqlDatabase &db);

// The text of a driver's error: the database's, with the driver's own beside it.
QString errorText(const QSqlError &e);

// SQLITE_BUSY and SQLITE_LOCKED with their extended codes: another connection held the
// database longer than the busy time-out.
bool isSqliteBusy(const QString &code);

// Whether Qt's drivers bind `v` as NULL: a null value, and a null text or bytes or an
// invalid date or time inside a value.
bool boundAsNull(const QVariant &v);

// Binds `v` to placeholder `index` (from 1) as Qt's SQLite driver would; SQLite's result.
int bindSqliteValue(sqlite3_stmt *st, int index, const QVariant &v);

} // namespace db::detail

// Drops the rows read ahead (inside members only); the reads still to be sent stay.
#define dropRowsReadAhead() (m_readAhead.clear(), m_readAheadNext = 0)
