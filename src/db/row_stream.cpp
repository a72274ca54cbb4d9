#include "db/row_stream.h"

#include "db/connection.h"

#include <QSqlDriver>

#include <libpq-fe.h>
#include <sqlite3.h>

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

// A parameter as text, as the dialect would store it.
QByteArray textOf(const Connection &conn, const QVariant &value)
{
    const QVariant v = conn.dialect().toDb(value);
    switch (v.typeId()) {
    case QMetaType::QDate:
        return v.toDate().toString(QStringLiteral("yyyy-MM-dd")).toUtf8();
    case QMetaType::Double:
    case QMetaType::Float:
        return QByteArray::number(v.toDouble(), 'g', 17);
    default:
        return v.toString().toUtf8();
    }
}

class SqliteStream : public RowStream::Impl
{
public:
    SqliteStream(Connection &conn, sqlite3 *db, const QString &sql, const QVariantList &params)
    {
        const QByteArray text = sql.toUtf8();
        if (sqlite3_prepare_v2(db, text.constData(), int(text.size()), &m_st, nullptr) != SQLITE_OK)
            throw DbError(QString::fromUtf8(sqlite3_errmsg(db)), sql);
        for (int i = 0; i < params.size(); ++i) {
            const QVariant v = conn.dialect().toDb(params.at(i));
            int rc = SQLITE_OK;
            if (v.isNull()) {
                rc = sqlite3_bind_null(m_st, i + 1);
            } else if (v.typeId() == QMetaType::Int || v.typeId() == QMetaType::LongLong
                       || v.typeId() == QMetaType::UInt || v.typeId() == QMetaType::ULongLong) {
                rc = sqlite3_bind_int64(m_st, i + 1, v.toLongLong());
            } else if (v.typeId() == QMetaType::Double) {
                rc = sqlite3_bind_double(m_st, i + 1, v.toDouble());
            } else {
                const QByteArray t = v.toString().toUtf8();
                rc = sqlite3_bind_text(m_st, i + 1, t.constData(), int(t.size()), SQLITE_TRANSIENT);
            }
            if (rc != SQLITE_OK)
                throw DbError(QString::fromUtf8(sqlite3_errmsg(db)), sql);
        }
        m_db = db;
        m_sql = sql;
    }
    ~SqliteStream() override { sqlite3_finalize(m_st); }

    bool next() override
    {
        const int rc = sqlite3_step(m_st);
        if (rc == SQLITE_ROW)
            return true;
        if (rc != SQLITE_DONE)
            throw DbError(QString::fromUtf8(sqlite3_errmsg(m_db)), m_sql);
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
    sqlite3_stmt *m_st = nullptr;
    QString m_sql;
};

// Rows one at a time (libpq's single-row mode), so that a large read never sits whole in
// memory.
class PostgresStream : public RowStream::Impl
{
public:
    PostgresStream(Connection &conn, PGconn *db, const QString &sql, const QVariantList &params)
        : m_db(db)
        , m_sql(sql)
    {
        // '?' placeholders become $1, $2, ...; the program's SQL has none inside literals,
        // but a quoted '?' is kept as it is all the same.
        QString text;
        int n = 0;
        bool quoted = false;
        for (const QChar ch : sql) {
            if (ch == QLatin1Char('\''))
                quoted = !quoted;
            if (ch == QLatin1Char('?') && !quoted)
                text += QLatin1Char('$') + QString::number(++n);
            else
                text += ch;
        }
        std::vector<QByteArray> values;
        std::vector<const char *> pointers;
        for (const QVariant &p : params) {
            const QVariant v = conn.dialect().toDb(p);
            values.push_back(v.isNull() ? QByteArray() : textOf(conn, p));
            pointers.push_back(v.isNull() ? nullptr : values.back().constData());
        }
        // Qt's driver may not have read the end of its last statement's result yet (it
        // reads forward-only results row by row); it would do the same before a statement
        // of its own.
        while (PGresult *r = PQgetResult(db))
            PQclear(r);
        const QByteArray utf8 = text.toUtf8();
        if (!PQsendQueryParams(db, utf8.constData(), int(pointers.size()), nullptr,
                               pointers.data(), nullptr, nullptr, 0)
            || !PQsetSingleRowMode(db))
            throw DbError(QString::fromUtf8(PQerrorMessage(db)), sql);
    }
    ~PostgresStream() override
    {
        PQclear(m_row);
        // Whatever was not read is read to the end, so that the connection is free again.
        while (PGresult *r = PQgetResult(m_db))
            PQclear(r);
    }

    bool next() override
    {
        PQclear(m_row);
        m_row = PQgetResult(m_db);
        if (!m_row)
            return false;
        const ExecStatusType status = PQresultStatus(m_row);
        if (status == PGRES_SINGLE_TUPLE)
            return true;
        if (status == PGRES_TUPLES_OK) {
            PQclear(m_row);
            m_row = nullptr;
            while (PGresult *r = PQgetResult(m_db))
                PQclear(r);
            return false;
        }
        const QString message = QString::fromUtf8(PQresultErrorMessage(m_row));
        PQclear(m_row);
        m_row = nullptr;
        while (PGresult *r = PQgetResult(m_db))
            PQclear(r);
        throw DbError(message, m_sql);
    }
    bool isNull(int c) const override { return PQgetisnull(m_row, 0, c); }
    qint64 toInt64(int c) const override { return std::strtoll(PQgetvalue(m_row, 0, c), nullptr, 10); }
    double toDouble(int c) const override { return std::strtod(PQgetvalue(m_row, 0, c), nullptr); }
    const char *text(int c) const override { return PQgetvalue(m_row, 0, c); }
    int textSize(int c) const override { return PQgetlength(m_row, 0, c); }

private:
    PGconn *m_db;
    PGresult *m_row = nullptr;
    QString m_sql;
};

} // namespace

RowStream::RowStream(Connection &conn, const QString &sql, const QVariantList &params)
{
    const QVariant handle = conn.database().driver()->handle();
    if (conn.backend() == Backend::Sqlite && qstrcmp(handle.typeName(), "sqlite3*") == 0)
        m_impl = std::make_unique<SqliteStream>(
            conn, *static_cast<sqlite3 *const *>(handle.constData()), sql, params);
    else if (conn.backend() == Backend::Postgres && (qstrcmp(handle.typeName(), "PGconn*") == 0
                                                || qstrcmp(handle.typeName(), "pg_conn*") == 0)) {
        m_impl = std::make_unique<PostgresStream>(
            conn, *static_cast<PGconn *const *>(handle.constData()), sql, params);
    }
    else
        throw DbError(QStringLiteral("the connection gives no handle of its database library"), sql);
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

} // namespace db
