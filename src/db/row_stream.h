#pragma once

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QVariantList>

#include <memory>

namespace db {

class Connection;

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

private:
    std::unique_ptr<Impl> m_impl;
};

} // namespace db
