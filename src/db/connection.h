#pragma once

#include "db/db_error.h"
#include "db/dialect.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QVariant>
#include <QVariantList>

#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

namespace db {

// Where a PostgreSQL server is and who connects to it.
struct ServerParams
{
    QString host;
    int port = 5432;
    QString user;
    QString password;
};

// One database connection that knows its dialect. Every statement takes its outside
// values as bound parameters ('?' placeholders); a failure throws DbError.
//
// execute(), scalar() and firstRow() keep each statement with parameters prepared for the
// life of the connection, keyed by its SQL text, and bind new values at every call: a
// posting repeated for every line of every document is prepared once (on a server: one
// round trip per call instead of prepare, execute and deallocate). exec() prepares anew,
// since the caller keeps the query it returns.
class Connection
{
public:
    // Opens (creating when missing) an SQLite database file in WAL mode with a busy
    // timeout, so that several connections of this program can share it.
    enum OpenMode { ReadWrite, ReadOnly };
    static std::unique_ptr<Connection> openSqlite(const QString &path, int busyTimeoutMs = 10000,
                                                  OpenMode mode = ReadWrite);

    // Connects to `database` on a PostgreSQL server.
    static std::unique_ptr<Connection> openPostgres(const ServerParams &server,
                                                    const QString &database);

    Connection(const QSqlDatabase &database, std::unique_ptr<Dialect> dialect);
    ~Connection();
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    const Dialect &dialect() const { return *m_dialect; }
    Backend backend() const { return m_dialect->backend(); }
    QSqlDatabase database() const { return m_db; }
    QString connectionName() const { return m_db.connectionName(); }
    // The database file (SQLite) or database name (server).
    QString databaseName() const { return m_db.databaseName(); }

    // Runs a statement and returns the positioned-before-first query.
    QSqlQuery exec(const QString &sql, const QVariantList &params = {});
    // Runs a statement and returns the number of rows it changed.
    int execute(const QString &sql, const QVariantList &params = {});
    // First column of the first row, or a null QVariant when there is no row.
    QVariant scalar(const QString &sql, const QVariantList &params = {});
    // The columns of the first row, or an empty list when there is no row.
    QVariantList firstRow(const QString &sql, const QVariantList &params = {});
    // Runs several statements without parameters (DDL scripts).
    void executeScript(const QStringList &statements);

    bool inTransaction() const { return m_inTransaction; }
    void beginWrite();
    // Throws DbError (and rolls back) when a statement of the transaction failed, even
    // if its caller caught that failure: PostgreSQL has then discarded the whole
    // transaction, and on SQLite its work is incomplete. A save that did not happen is
    // never reported as done.
    void commit();
    void rollback();
    // Inside a write transaction: makes it the only one that may take new ids of
    // `table` until it ends (the max(id)+1 protocol).
    void lockTable(const QString &table);

    // Largest id + 1 of `table`.`column` (1 for an empty table). Call inside a write
    // transaction after lockTable when the id must stay unique across connections.
    qint64 nextId(const QString &table, const QString &column = QStringLiteral("id"));

    bool tableExists(const QString &table);

    // Keeps `resource` (a lock, say) alive until this connection is closed.
    void holdUntilClosed(std::shared_ptr<void> resource) { m_held.push_back(std::move(resource)); }

private:
    void prepareAndBind(QSqlQuery &q, const QString &sql, const QVariantList &params);
    // Runs `sql` on its kept statement; the caller reads what it needs and finishes it.
    QSqlQuery &runKept(const QString &sql, const QVariantList &params);
    // The exception for a failed statement; marks an open transaction as failed.
    DbError failure(const QSqlError &error, const QString &sql);

    QSqlDatabase m_db;
    std::unique_ptr<Dialect> m_dialect;
    bool m_inTransaction = false;
    bool m_transactionFailed = false;
    std::vector<std::shared_ptr<void>> m_held;
    std::unordered_map<QString, std::unique_ptr<QSqlQuery>> m_kept;
};

// Rolls back on scope exit unless committed. Begins a write transaction.
class Transaction
{
public:
    explicit Transaction(Connection &conn);
    ~Transaction();
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;

    void commit();

private:
    Connection &m_conn;
    bool m_done = false;
};

// The message of a write that waited for another workstation longer than the busy time-out.
QString dataBusyMessage();

// Begins a write transaction (SQLite: BEGIN IMMEDIATE), runs body, commits when body returns
// true and rolls back when it returns false (a refusal); returns what body returned. On a
// deadlock or serialization failure (PostgreSQL 40P01 / 40001) the whole transaction is rolled
// back and body runs again, up to `attempts` runs in all, then the error is thrown. Any other
// exception rolls back and is rethrown. Body must therefore be re-runnable: it keeps no state
// across runs except what it resets at its start. Refused (DbError) inside an open transaction.
bool runInWriteTransaction(Connection &conn, const std::function<bool()> &body, int attempts = 5);

} // namespace db
