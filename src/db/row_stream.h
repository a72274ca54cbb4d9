#pragma once

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QVariantList>

#include <memory>
#include <vector>

struct pg_conn;
struct pg_result;
struct sqlite3;

namespace db {

class Connection;
class Dialect;
class SqliteStatements;

// A forward-only read of one SELECT through the database's own C library on the
// connection's handle, values read by column number without a QVariant each. For the reads
// of hundreds of thousands of rows that the statistics add up in the program (a year's sales
// lines): there QSqlQuery's cost per value is most of the time. Parameters are '?'
// placeholders bound like Connection's (dates as the dialect stores them); a failure throws
// DbError. Nothing else may run on the connection until the stream is destroyed.
// On PostgreSQL the rows come from a cursor in batches of ServerBatchRows, in the
// connection's transaction or read snapshot, or in a read-only transaction of the stream's
// own outside them.
class RowStream
{
public:
    static constexpr int ServerBatchRows = 10000;

    // Binary: on PostgreSQL the rows come in the server's binary form, which spares the
    // server writing every number as text and the program reading it back. Its columns
    // must be of integer, floating, numeric, date, boolean or text types (cast others,
    // citext included, to text); SQLite reads as it always does.
    enum class Format { Text, Binary };

    RowStream(Connection &conn, const QString &sql, const QVariantList &params = {},
              Format format = Format::Text);
    ~RowStream();
    RowStream(const RowStream &) = delete;
    RowStream &operator=(const RowStream &) = delete;
    RowStream(RowStream &&) noexcept;
    RowStream &operator=(RowStream &&) noexcept;

    // Moves to the next row; false after the last.
    bool next();

    bool isNull(int column) const;
    qint64 toInt64(int column) const;
    double toDouble(int column) const;
    // Text as UTF-8 bytes, valid until the next call of next(); empty for NULL.
    const char *text(int column) const;
    int textSize(int column) const;
    QString toString(int column) const;
    // A date column ("yyyy-MM-dd" as both databases give it); invalid for NULL.
    QDate toDate(int column) const;

    class Impl;

    // The rows of a whole server result that has already arrived (db::ConcurrentReads);
    // the stream owns `result` from here on, whatever its status (an error throws DbError).
    static RowStream fromResult(pg_conn *db, pg_result *result, const QString &sql,
                                Format format);
    // The rows of `sql` on an SQLite handle of its own (a reader of db::ConcurrentReads in a
    // thread of its own), its statements kept in `kept`, values bound as `dialect` stores them.
    static RowStream onSqlite(sqlite3 *db, std::shared_ptr<SqliteStatements> kept,
                              const Dialect &dialect, const QString &sql,
                              const QVariantList &params);

private:
    explicit RowStream(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> m_impl;
};

// A statement as the server's C library takes it: '?' placeholders numbered $1, $2, ... and
// each value as text, as the dialect stores it (NULL as a null pointer).
struct ServerStatement
{
    ServerStatement(const Connection &conn, const QString &sql, const QVariantList &params);
    ServerStatement(const ServerStatement &) = delete;
    ServerStatement &operator=(const ServerStatement &) = delete;

    int count() const { return int(m_pointers.size()); }
    const char *const *values() const { return m_pointers.data(); }

    QByteArray text;

private:
    std::vector<QByteArray> m_texts;
    std::vector<const char *> m_pointers;
};

} // namespace db
