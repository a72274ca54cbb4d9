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

// A name for a new Qt connection that no connection of the process holds.
QString uniqueConnectionName();

// Sets up the server session of `db` as every connection's is (serverSessionSql); false,
// with the failure in `error`, when that failed.
bool setUpServerSession(const QSqlDatabase &db, QSqlError *error);

// Whether Qt's drivers bind `v` as NULL: a null value, and a null text or bytes or an
// invalid date or time inside a value.
bool boundAsNull(const QVariant &v);

// Binds `v` to placeholder `index` (from 1) as Qt's SQLite driver would; SQLite's result.
int bindSqliteValue(sqlite3_stmt *st, int index, const QVariant &v);

} // namespace db::detail

// Drops the rows read ahead (inside members only); the reads still to be sent stay.
#define dropRowsReadAhead() (m_readAhead.clear(), m_readAheadNext = 0)
