#include "db/connection.h"

#include "db/db_error.h"

#include <QAtomicInt>
#include <QSqlError>
#include <QSqlRecord>

namespace db {

namespace {

QString uniqueConnectionName()
{
    static QAtomicInt counter;
    return QStringLiteral("jxc_conn_%1").arg(counter.fetchAndAddRelaxed(1) + 1);
}

// Statements kept per connection before the whole set is dropped and prepared again: far
// more than the program's distinct statements, a bound for texts built from data.
constexpr std::size_t MaxKeptStatements = 500;

QString errorText(const QSqlError &e)
{
    QString text = e.databaseText();
    if (!e.driverText().isEmpty() && !text.contains(e.driverText()))
        text = text.isEmpty() ? e.driverText() : text + QStringLiteral(" (") + e.driverText() + QLatin1Char(')');
    return text;
}

// The first row's columns; the query is finished afterwards, since a kept statement left
// open would hold its read snapshot (SQLite) or its result.
QVariantList takeFirstRow(QSqlQuery &q)
{
    QVariantList row;
    if (q.next()) {
        const int n = q.record().count();
        row.reserve(n);
        for (int i = 0; i < n; ++i)
            row << q.value(i);
    }
    q.finish();
    return row;
}

} // namespace

std::unique_ptr<Connection> Connection::openSqlite(const QString &path, int busyTimeoutMs,
                                                   OpenMode mode)
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), uniqueConnectionName());
    db.setDatabaseName(path);
    QString options = QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(busyTimeoutMs);
    if (mode == ReadOnly)
        options += QStringLiteral(";QSQLITE_OPEN_READONLY");
    db.setConnectOptions(options);
    if (!db.open()) {
        const QString msg = errorText(db.lastError());
        const QString name = db.connectionName();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(name);
        throw DbError(QStringLiteral("cannot open %1: %2").arg(path, msg));
    }
    auto conn = std::make_unique<Connection>(db, makeDialect(Backend::Sqlite));
    if (mode == ReadOnly)
        return conn;
    // WAL lets readers and one writer work side by side; FULL sync keeps every
    // committed save on disk even through a power cut.
    conn->scalar(QStringLiteral("PRAGMA journal_mode=WAL"));
    conn->execute(QStringLiteral("PRAGMA synchronous=FULL"));
    return conn;
}

std::unique_ptr<Connection> Connection::openPostgres(const ServerParams &server,
                                                     const QString &database)
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), uniqueConnectionName());
    db.setHostName(server.host);
    db.setPort(server.port);
    db.setUserName(server.user);
    db.setPassword(server.password);
    db.setDatabaseName(database);
    db.setConnectOptions(QStringLiteral("connect_timeout=10"));
    if (!db.open()) {
        const QString msg = errorText(db.lastError());
        const QString name = db.connectionName();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(name);
        throw DbError(QStringLiteral("cannot connect to %1 on %2: %3").arg(database, server.host, msg));
    }
    auto conn = std::make_unique<Connection>(db, makeDialect(Backend::Postgres));
    conn->execute(QStringLiteral("SET client_min_messages = warning"));
    return conn;
}

Connection::Connection(const QSqlDatabase &database, std::unique_ptr<Dialect> dialect)
    : m_db(database)
    , m_dialect(std::move(dialect))
{}

Connection::~Connection()
{
    m_kept.clear();
    if (m_inTransaction) {
        QSqlQuery q(m_db);
        q.exec(QStringLiteral("ROLLBACK"));
    }
    const QString name = m_db.connectionName();
    m_db.close();
    m_db = QSqlDatabase();
    QSqlDatabase::removeDatabase(name);
}

void Connection::prepareAndBind(QSqlQuery &q, const QString &sql, const QVariantList &params)
{
    q.setForwardOnly(true);
    if (!q.prepare(sql))
        throw DbError(errorText(q.lastError()), sql);
    for (int i = 0; i < params.size(); ++i)
        q.bindValue(i, m_dialect->toDb(params.at(i)));
}

QSqlQuery Connection::exec(const QString &sql, const QVariantList &params)
{
    QSqlQuery q(m_db);
    if (params.isEmpty()) {
        q.setForwardOnly(true);
        if (!q.exec(sql))
            throw DbError(errorText(q.lastError()), sql);
        return q;
    }
    prepareAndBind(q, sql, params);
    if (!q.exec())
        throw DbError(errorText(q.lastError()), sql);
    return q;
}

QSqlQuery &Connection::runKept(const QString &sql, const QVariantList &params)
{
    auto it = m_kept.find(sql);
    if (it == m_kept.end()) {
        if (m_kept.size() >= MaxKeptStatements)
            m_kept.clear();
        auto q = std::make_unique<QSqlQuery>(m_db);
        q->setForwardOnly(true);
        if (!q->prepare(sql))
            throw DbError(errorText(q->lastError()), sql);
        it = m_kept.emplace(sql, std::move(q)).first;
    }
    QSqlQuery &q = *it->second;
    for (int i = 0; i < params.size(); ++i)
        q.bindValue(i, m_dialect->toDb(params.at(i)));
    if (!q.exec()) {
        const QSqlError error = q.lastError();
        // Prepared afresh next time, in case the failure left the statement unusable.
        m_kept.erase(it);
        throw DbError(errorText(error), sql);
    }
    return q;
}

int Connection::execute(const QString &sql, const QVariantList &params)
{
    if (params.isEmpty())
        return exec(sql).numRowsAffected();
    QSqlQuery &q = runKept(sql, params);
    const int changed = q.numRowsAffected();
    q.finish();
    return changed;
}

QVariant Connection::scalar(const QString &sql, const QVariantList &params)
{
    const QVariantList row = firstRow(sql, params);
    return row.isEmpty() ? QVariant() : row.at(0);
}

QVariantList Connection::firstRow(const QString &sql, const QVariantList &params)
{
    if (params.isEmpty()) {
        QSqlQuery q = exec(sql);
        return takeFirstRow(q);
    }
    return takeFirstRow(runKept(sql, params));
}

void Connection::executeScript(const QStringList &statements)
{
    for (const QString &s : statements)
        exec(s);
}

void Connection::beginWrite()
{
    if (m_inTransaction)
        throw DbError(QStringLiteral("transaction already open"));
    exec(m_dialect->beginWriteSql());
    m_inTransaction = true;
}

void Connection::commit()
{
    if (!m_inTransaction)
        throw DbError(QStringLiteral("no transaction to commit"));
    exec(QStringLiteral("COMMIT"));
    m_inTransaction = false;
}

void Connection::rollback()
{
    if (!m_inTransaction)
        return;
    m_inTransaction = false;
    QSqlQuery q(m_db);
    if (!q.exec(QStringLiteral("ROLLBACK")))
        throw DbError(errorText(q.lastError()), QStringLiteral("ROLLBACK"));
}

void Connection::lockTable(const QString &table)
{
    if (!m_inTransaction)
        throw DbError(QStringLiteral("lockTable outside a transaction"));
    for (const QString &s : m_dialect->lockTableSql(table))
        exec(s);
}

qint64 Connection::nextId(const QString &table, const QString &column)
{
    // Table and column names come from the program, never from input.
    const QVariant v = scalar(QStringLiteral("SELECT max(%1) FROM %2").arg(column, table));
    return v.isNull() ? 1 : v.toLongLong() + 1;
}

bool Connection::tableExists(const QString &table)
{
    QSqlQuery q = exec(m_dialect->tableListSql());
    while (q.next()) {
        if (q.value(0).toString().compare(table, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

Transaction::Transaction(Connection &conn)
    : m_conn(conn)
{
    m_conn.beginWrite();
}

Transaction::~Transaction()
{
    if (!m_done) {
        try {
            m_conn.rollback();
        } catch (...) {
            // A failed rollback leaves nothing committed; the connection's own
            // teardown rolls back again.
        }
    }
}

void Transaction::commit()
{
    m_conn.commit();
    m_done = true;
}

} // namespace db
