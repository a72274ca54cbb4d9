#include "db/row_stream.h"

#include "db/connection.h"
#include "db/connection_driver.h"
#include "db/dialect.h"
#include "db/failure_text.h"
#include "db/pg_binary_values.h"
#include "db/server_pipeline.h"
#include "db/sqlite_statements.h"

#include <QSqlDriver>

#include <libpq-fe.h>
#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <string>
#include <vector>

namespace db {

class RowStream::Impl
{
public:
    virtual ~Impl() = default;
    virtual bool next() = 0;
    virtual bool isNull(int column) const = 0;
    virtual qint64 toInt64(int column) const = 0;
    virtual double toDouble(int column) const = 0;
    virtual const char *text(int column) const = 0;
    virtual int textSize(int column) const = 0;
};

namespace {

class SqliteStream : public RowStream::Impl
{
public:
    SqliteStream(sqlite3 *db, std::shared_ptr<SqliteStatements> kept, const Dialect &dialect,
                 const QString &sql, const QVariantList &params)
        : m_db(db), m_kept(std::move(kept)), m_text(sql.toUtf8())
    {
        // The values first, which may refuse one (a number that is not finite, a text the
        // database cannot hold), before a statement is taken that would then be left out.
        QVariantList values;
        values.reserve(params.size());
        for (const QVariant &p : params)
            values << dialect.toDb(p);
        m_st = m_kept->take(m_text);
        if (!m_st
            && sqlite3_prepare_v2(db, m_text.constData(), int(m_text.size()), &m_st, nullptr)
                   != SQLITE_OK) {
            sqlite3_finalize(m_st);
            m_st = nullptr;
            throw databaseFailure(Backend::Sqlite, QString::fromUtf8(sqlite3_errmsg(db)), sql,
                                  QString::number(sqlite3_extended_errcode(db)));
        }
        // Every placeholder is bound, those without a value to NULL, since a kept statement
        // still holds the values of its last read.
        const int count = std::max(sqlite3_bind_parameter_count(m_st), int(values.size()));
        for (int i = 0; i < count; ++i) {
            const int rc = detail::bindSqliteValue(m_st, i + 1, values.value(i));
            if (rc != SQLITE_OK) {
                const DbError error = databaseFailure(
                    Backend::Sqlite, QString::fromUtf8(sqlite3_errmsg(db)), sql,
                    QString::number(sqlite3_extended_errcode(db)));
                m_kept->giveBack(std::move(m_text), m_st);
                m_st = nullptr;
                throw error;
            }
        }
    }
    ~SqliteStream() override
    {
        if (m_st)
            m_kept->giveBack(std::move(m_text), m_st);
    }

    bool next() override
    {
        // A statement stepped past its end would start over.
        if (m_done)
            return false;
        const int rc = sqlite3_step(m_st);
        if (rc == SQLITE_ROW)
            return true;
        m_done = true;
        if (rc != SQLITE_DONE)
            throw databaseFailure(Backend::Sqlite, QString::fromUtf8(sqlite3_errmsg(m_db)),
                                  QString::fromUtf8(m_text),
                                  QString::number(sqlite3_extended_errcode(m_db)));
        return false;
    }
    bool isNull(int c) const override { return sqlite3_column_type(m_st, c) == SQLITE_NULL; }
    qint64 toInt64(int c) const override { return sqlite3_column_int64(m_st, c); }
    double toDouble(int c) const override { return sqlite3_column_double(m_st, c); }
    const char *text(int c) const override
    {
        const unsigned char *t = sqlite3_column_text(m_st, c);
        return t ? reinterpret_cast<const char *>(t) : "";
    }
    int textSize(int c) const override { return sqlite3_column_bytes(m_st, c); }

private:
    sqlite3 *m_db = nullptr;
    // Shared with the connection, so that a stream that outlives it still gives its
    // statement back to a living cache.
    std::shared_ptr<SqliteStatements> m_kept;
    QByteArray m_text;
    sqlite3_stmt *m_st = nullptr;
    bool m_done = false;
};

// The rows of one server result, in text or binary form: what a cursor's batch and a whole
// result (db::ConcurrentReads) are read through.
class PostgresRows : public RowStream::Impl
{
public:
    PostgresRows(PGconn *db, const QString &sql, bool binary)
        : m_db(db)
        , m_sql(sql)
        , m_binary(binary)
    {
    }
    ~PostgresRows() override { PQclear(m_batch); }

    bool isNull(int c) const override { return PQgetisnull(m_batch, m_row, c); }
    qint64 toInt64(int c) const override
    {
        if (m_binary)
            return isNull(c) ? 0
                             : pgbinary::toInt64(m_kinds[size_t(c)], PQgetvalue(m_batch, m_row, c),
                                                 PQgetlength(m_batch, m_row, c));
        return std::strtoll(PQgetvalue(m_batch, m_row, c), nullptr, 10);
    }
    double toDouble(int c) const override
    {
        if (m_binary)
            return isNull(c) ? 0.0
                             : pgbinary::toDouble(m_kinds[size_t(c)], PQgetvalue(m_batch, m_row, c),
                                                  PQgetlength(m_batch, m_row, c));
        return std::strtod(PQgetvalue(m_batch, m_row, c), nullptr);
    }
    const char *text(int c) const override
    {
        if (!m_binary || m_kinds[size_t(c)] == pgbinary::Kind::Text || isNull(c))
            return PQgetvalue(m_batch, m_row, c);
        std::string &t = m_texts[size_t(c)];
        pgbinary::toText(m_kinds[size_t(c)], PQgetvalue(m_batch, m_row, c),
                         PQgetlength(m_batch, m_row, c), t);
        return t.c_str();
    }
    int textSize(int c) const override
    {
        if (!m_binary || m_kinds[size_t(c)] == pgbinary::Kind::Text || isNull(c))
            return PQgetlength(m_batch, m_row, c);
        text(c);
        return int(m_texts[size_t(c)].size());
    }

protected:
    // Reads from `r` (a result with rows, or an error that is thrown) from its first row on.
    void setBatch(PGresult *r)
    {
        check(r, PGRES_TUPLES_OK);
        PQclear(m_batch);
        m_batch = r;
        if (m_binary && m_kinds.empty())
            readKinds();
        m_rows = PQntuples(r);
        m_row = -1;
    }
    // Moves to the batch's next row; false after its last.
    bool nextInBatch() { return ++m_row < m_rows; }

    // Throws the server's error unless `r` has `expected` status; `r` is then cleared.
    void check(PGresult *r, ExecStatusType expected)
    {
        if (r && PQresultStatus(r) == expected)
            return;
        const QString message =
            QString::fromUtf8(r ? PQresultErrorMessage(r) : PQerrorMessage(m_db));
        const QString code =
            r ? QString::fromLatin1(PQresultErrorField(r, PG_DIAG_SQLSTATE)) : QString();
        PQclear(r);
        throw serverFailure(m_db, message, m_sql, code);
    }

    PGconn *m_db;
    QString m_sql;
    int m_rows = 0;

private:
    // The binary kind of each column; a type without one fails the read.
    void readKinds()
    {
        const int n = PQnfields(m_batch);
        for (int c = 0; c < n; ++c) {
            const pgbinary::Kind k = pgbinary::kindOf(PQftype(m_batch, c));
            if (k == pgbinary::Kind::Unsupported)
                throw DbError(QStringLiteral("第 %1 列的类型不能按二进制读取。").arg(c + 1),
                              m_sql);
            m_kinds.push_back(k);
        }
        m_texts.resize(size_t(n));
    }

    bool m_binary = false;
    PGresult *m_batch = nullptr;
    int m_row = -1;
    std::vector<pgbinary::Kind> m_kinds;
    mutable std::vector<std::string> m_texts;  // text() of a non-text column in binary form
};

// The rows from a cursor, a batch of them per round trip: one result per row (libpq's
// single-row mode) spent a third of a large read's time on the results themselves, and a
// cursor keeps the "never whole in memory" of that mode. A cursor lives in a transaction:
// inside the connection's own (a read snapshot or a write) it reads that transaction's
// state; outside any, the stream opens a read-only one of its own for the cursor and ends
// it with the stream, which is what a single statement would have seen.
class PostgresStream : public PostgresRows
{
public:
    // Rows per round trip: a few megabytes of a wide row, and a round trip per batch
    // that is small beside reading its rows.
    static constexpr int BatchRows = RowStream::ServerBatchRows;

    PostgresStream(Connection &conn, PGconn *db, const QString &sql, const QVariantList &params,
                   bool binary)
        : PostgresRows(db, sql, binary)
    {
        const ServerStatement statement(conn, sql, params);
        // A write transaction's BEGIN and writes may still wait to be sent: the cursor
        // belongs after them.
        conn.sendDeferred();
        // Qt's driver may not have read the end of its last statement's result yet (it
        // reads forward-only results row by row); it would do the same before a statement
        // of its own.
        while (PGresult *r = PQgetResult(db))
            PQclear(r);
        if (!conn.inTransaction() && !conn.inReadSnapshot()) {
            command("BEGIN READ ONLY");
            m_ownTransaction = true;
        }
        static std::atomic<quint64> cursors{0};
        const QByteArray name = "jxc_rows_" + QByteArray::number(++cursors);
        const QByteArray declare = "DECLARE " + name + " NO SCROLL CURSOR FOR " + statement.text;
        try {
            PGresult *r = PQexecParams(db, declare.constData(), statement.count(), nullptr,
                                       statement.values(), nullptr, nullptr, 0);
            check(r, PGRES_COMMAND_OK);
            PQclear(r);
        } catch (const DbError &) {
            finish();
            throw;
        }
        m_name = name;
        m_fetch = "FETCH FORWARD " + QByteArray::number(BatchRows) + " FROM " + m_name;
        m_format = binary ? 1 : 0;
    }
    ~PostgresStream() override { finish(); }

    bool next() override
    {
        if (nextInBatch())
            return true;
        if (m_last)
            return false;
        setBatch(PQexecParams(m_db, m_fetch.constData(), 0, nullptr, nullptr, nullptr, nullptr,
                              m_format));
        // A short batch is the last: no round trip to learn that nothing follows.
        m_last = m_rows < BatchRows;
        return nextInBatch();
    }

private:
    void command(const char *sql)
    {
        PGresult *r = PQexec(m_db, sql);
        check(r, PGRES_COMMAND_OK);
        PQclear(r);
    }
    // Frees the cursor: the stream's own transaction ends (a failed one rolls back), a
    // cursor in the connection's transaction is closed (a failure there has aborted that
    // transaction already, whose end frees it).
    void finish() noexcept
    {
        const QByteArray sql = m_ownTransaction ? QByteArray("COMMIT")
                             : m_name.isEmpty() ? QByteArray()
                                                : "CLOSE " + m_name;
        m_ownTransaction = false;
        if (!sql.isEmpty())
            PQclear(PQexec(m_db, sql.constData()));
    }

    QByteArray m_name;
    QByteArray m_fetch;
    int m_format = 0;
    bool m_ownTransaction = false;
    bool m_last = false;
};

// A whole result that has already arrived.
class PostgresResult : public PostgresRows
{
public:
    PostgresResult(PGconn *db, PGresult *result, const QString &sql, bool binary)
        : PostgresRows(db, sql, binary)
    {
        setBatch(result);
    }
    bool next() override { return nextInBatch(); }
};

} // namespace

ServerStatement::ServerStatement(const Connection &conn, const QString &sql,
                                 const QVariantList &params)
{
    text = numberedPlaceholders(sql);
    // Each parameter as text, as the dialect would store it.
    m_texts.reserve(size_t(params.size()));
    for (const QVariant &p : params) {
        const QVariant v = conn.dialect().toDb(p);
        const bool null = detail::boundAsNull(v);
        if (null)
            m_texts.emplace_back();
        else if (v.typeId() == QMetaType::QDate)
            m_texts.push_back(v.toDate().toString(QStringLiteral("yyyy-MM-dd")).toUtf8());
        else if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float)
            m_texts.push_back(QByteArray::number(v.toDouble(), 'g', 17));
        else
            m_texts.push_back(v.toString().toUtf8());
        m_pointers.push_back(null ? nullptr : m_texts.back().constData());
    }
}

RowStream RowStream::fromResult(pg_conn *db, pg_result *result, const QString &sql, Format format)
{
    return RowStream(std::make_unique<PostgresResult>(db, result, sql, format == Format::Binary));
}

RowStream RowStream::onSqlite(sqlite3 *db, std::shared_ptr<SqliteStatements> kept,
                              const Dialect &dialect, const QString &sql,
                              const QVariantList &params)
{
    return RowStream(std::make_unique<SqliteStream>(db, std::move(kept), dialect, sql, params));
}

RowStream::RowStream(std::unique_ptr<Impl> impl) : m_impl(std::move(impl)) {}
RowStream::RowStream(RowStream &&) noexcept = default;
RowStream &RowStream::operator=(RowStream &&) noexcept = default;

RowStream::RowStream(Connection &conn, const QString &sql, const QVariantList &params,
                     Format format)
{
    if (conn.backend() == Backend::Postgres) {
        // A session the server has ended is made again for the read, as for any statement
        // outside a transaction: the read has begun nothing yet.
        m_impl = conn.retryIfLost([&]() -> std::unique_ptr<Impl> {
            PGconn *server = serverHandle(conn.database());
            if (!server)
                throw DbError(QStringLiteral("连接没有提供数据库的句柄，不能读取。"), sql);
            return std::make_unique<PostgresStream>(conn, server, sql, params,
                                                    format == Format::Binary);
        });
        return;
    }
    const QVariant handle = conn.database().driver()->handle();
    if (qstrcmp(handle.typeName(), "sqlite3*") != 0)
        throw DbError(QStringLiteral("连接没有提供数据库的句柄，不能读取。"), sql);
    m_impl = std::make_unique<SqliteStream>(*static_cast<sqlite3 *const *>(handle.constData()),
                                            conn.sqliteStatements(), conn.dialect(), sql, params);
}

RowStream::~RowStream() = default;

bool RowStream::next() { return m_impl->next(); }
bool RowStream::isNull(int column) const { return m_impl->isNull(column); }
qint64 RowStream::toInt64(int column) const { return m_impl->toInt64(column); }
double RowStream::toDouble(int column) const { return m_impl->toDouble(column); }
const char *RowStream::text(int column) const { return m_impl->text(column); }
int RowStream::textSize(int column) const { return m_impl->textSize(column); }

QString RowStream::toString(int column) const
{
    return QString::fromUtf8(m_impl->text(column), m_impl->textSize(column));
}

QDate RowStream::toDate(int column) const
{
    if (m_impl->isNull(column))
        return {};
    // Read by hand: a ledger reads a date per row, and a parse through a QString and a
    // format costs more than the rest of the row.
    return db::dateFromText(QLatin1StringView(m_impl->text(column), m_impl->textSize(column)));
}

SqliteStatements::~SqliteStatements()
{
    for (auto &kept : m_free)
        sqlite3_finalize(kept.second);
}

sqlite3_stmt *SqliteStatements::take(const QByteArray &sql)
{
    for (auto it = m_free.rbegin(); it != m_free.rend(); ++it) {
        if (it->first == sql) {
            sqlite3_stmt *st = it->second;
            m_free.erase(std::next(it).base());
            return st;
        }
    }
    return nullptr;
}

void SqliteStatements::giveBack(QByteArray sql, sqlite3_stmt *st)
{
    // A failed step's error comes back again from the reset; the read has already
    // reported it. The values stay bound: clearing them makes SQLite plan the statement
    // anew at its next step, which is what keeping it is to spare; the next stream binds
    // every value again.
    sqlite3_reset(st);
    m_free.emplace_back(std::move(sql), st);
    if (m_free.size() > m_kept) {
        sqlite3_finalize(m_free.front().second);
        m_free.erase(m_free.begin());
    }
}

} // namespace db
