#pragma once

#include "db/schema.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <string>

struct pg_conn;
struct sqlite3;
struct sqlite3_stmt;

namespace db {

// The driver reads a finished result's end only when it runs its next statement: that end
// is read here, as the driver would, so that the connection is idle for a statement of
// libpq's own.
void readLeftResults(pg_conn *conn);

// Runs `sql` (one or more statements) on `conn`, idle, and reads its answers; throws its
// failure.
void runOnServer(pg_conn *conn, const QString &sql);

// Appends `size` bytes of a text value to a row in COPY's text format: backslash, tab,
// newline and carriage return escaped, everything from a NUL on left out (the server keeps
// no NUL in a text), a byte sequence that is no UTF-8 turned into replacement characters.
void appendCopyText(std::string &row, const char *text, std::size_t size);

// Streams the rows of `table` (its columns `columns`) from the SQLite database `src` into the
// same table on the server connection `dest` with COPY ... FROM STDIN in the text format,
// inside the transaction open there. `frozen`: the table was emptied in this transaction,
// so its rows arrive already frozen. `rowsCopied` hears the rows sent so far every few
// thousand rows. Returns the rows copied; throws DbError when the server refuses a row,
// and BackupRefusedError, before it goes, when a value is one a set cannot hold
// (refusedBackupRow), with the house's message naming the table, the row and the column.
qint64 copyTableToServer(sqlite3 *src, pg_conn *dest, const TableDef &table,
                         const QStringList &columns, bool frozen,
                         const std::function<void(qint64)> &rowsCopied);

// Streams the rows of `table` (its columns `columns`) from the server connection `src` into
// the same table of the SQLite database `dest`: COPY ... TO STDOUT in the text format, one
// prepared INSERT. Each value is stored as the program stores what it reads from the server:
// whole numbers as integers, the other numbers as doubles (exactly the server's value), texts,
// dates and times as the server's ISO text, bytes as a blob. Runs inside a transaction open on
// `src` (its snapshot), whose read settings it sets for the rest of it. `rowsCopied` hears the
// rows written so far every few thousand rows. Returns the rows copied; throws DbError when a
// number is not finite (no column holds it) or either side fails, the server's copy ended.
qint64 copyTableFromServer(pg_conn *src, sqlite3 *dest, const TableDef &table,
                           const QStringList &columns,
                           const std::function<void(qint64)> &rowsCopied);

// Steps `statement` on to its next row: true at a row, false at its end; throws DbError with
// SQLite's reason when the step fails, so that a loop over the rows never takes a failure
// for their end.
bool nextRow(sqlite3_stmt *statement);
// The first column of the first row of `sql` on `db` as text; empty when it has no row.
QString firstText(sqlite3 *db, const QString &sql);

// An SQLite database file opened read-only through the library itself, for reading fast
// (`path` a file's name or an SQLite URI).
class SqliteReader
{
public:
    explicit SqliteReader(const QString &path);
    ~SqliteReader();
    SqliteReader(const SqliteReader &) = delete;
    SqliteReader &operator=(const SqliteReader &) = delete;

    sqlite3 *handle() const { return m_db; }
    bool hasTable(const QString &table) const;
    // The table's columns, lower case.
    QStringList columns(const QString &table) const;
    qint64 rowCount(const QString &table) const;
    // Reads everything after this in one snapshot of the file.
    void beginSnapshot();

private:
    sqlite3 *m_db = nullptr;
};

// A new SQLite database file written through the library itself, for writing fast: created
// readable and writable by its owner only (it holds a whole set), without a journal, since a
// file that fails halfway is removed, never kept. close() puts it on disk.
class SqliteWriter
{
public:
    // Creates `path` empty (a file there is emptied); throws DbError when it cannot.
    explicit SqliteWriter(const QString &path);
    ~SqliteWriter();
    SqliteWriter(const SqliteWriter &) = delete;
    SqliteWriter &operator=(const SqliteWriter &) = delete;

    sqlite3 *handle() const { return m_db; }
    void execute(const QString &sql);
    // Attaches the SQLite file `path` (a name, or an SQLite URI) as `schema`, opened for
    // reading only.
    void attachReadOnly(const QString &path, const QString &schema);

    struct Index
    {
        QString table;
        QString sql;
    };
    // Drops the indexes made so far and returns the statements that make them again, in
    // their order: rows added before them cost one sort per index, not a tree walk per row.
    QVector<Index> dropIndexes();

    // Closes the file with everything written on disk.
    void close();

private:
    sqlite3 *m_db = nullptr;
    QString m_path;
};

} // namespace db
