/*
 * Appends rows to the operation log, choosing each id itself under a table lock and cutting the
 * time to the minute. LogOperation reuses the caller's open transaction, or else wraps the write
 * in one of its own.
 */
#include "core/operation_log.h"

#include "db/connection.h"

namespace core {

namespace {

const QString LogTable = QStringLiteral("sjlog");

void writeRow(db::Connection &conn, const QString &operatorName, const QString &title,
              const QDateTime &at)
{
    // The table is locked before nextId is read, so the id stays this connection's until the
    // insert.
    conn.lockTable(LogTable);
    const qint64 id = conn.nextId(LogTable);
    // With the highest id at 20000, nextId gives 20001 and nothing is written, with no error.
    if (id > OperationLogCapacity)
        return;
    QDateTime minute = at;
    // Rebuilding the time from hour and minute drops seconds and milliseconds: 14:05:59.900 is
    // stored as 14:05:00.
    minute.setTime(QTime(at.time().hour(), at.time().minute()));
    conn.execute(QStringLiteral("INSERT INTO sjlog (id, czy, title, rq) VALUES (?, ?, ?, ?)"),
                 {id, operatorName, title, minute});
}

} // namespace

bool LogOperation(db::Connection &conn, const QString &operatorName, const QString &title,
                  const QDateTime &at)
{
    if (conn.inTransaction()) {
        writeRow(conn, operatorName, title, at);
        return true;
    }
    db::Transaction tx(conn);
    writeRow(conn, operatorName, title, at);
    tx.commit();
    return true;
}

} // namespace core
