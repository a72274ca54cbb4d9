#pragma once

#include "db/schema.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVector>

#include <cstddef>

struct sqlite3;
struct sqlite3_value;

namespace db {

class SqliteReader;

// One table of a backup as a restore copies it: the schema's columns that the backup has,
// and its rows (counted when asked).
struct BackupTable
{
    const TableDef *table = nullptr;
    QStringList columns;
    qint64 rows = 0;
};

// The tables of the backup read through `backup` that a restore copies, in the schema's
// order: those the backup has, but the derived ones, which fill themselves as the rows
// arrive. Their rows are counted when `count` is true.
QVector<BackupTable> backupTables(const SqliteReader &backup, bool count);

// Checks every value of `values`, row `row` (counted from 1 in the file's order) of the
// backup's table `table`, read as its columns `columns` (`defs` their definitions, in the
// same order): the message refusing the restore for the first value that a set cannot hold
// (the server refuses it, or it breaks the rules the program keeps on SQLite: a text longer
// than its column, a date that is none, a number in letters or beyond its column), empty
// when every value fits. Both backends' restores check each row so before it goes, so that
// a damaged or edited file is refused by name instead of in the database's words, or not
// at all.
QString refusedBackupRow(sqlite3_value **values, const TableDef &table,
                         const QStringList &columns, const QVector<const ColumnDef *> &defs,
                         qint64 row);

// The one form a datetime of a backup is restored in, by either backend: "yyyy-MM-dd
// HH:mm:ss", as the program writes it and the server (timestamp(0)) writes it back. Taken: a
// day alone (midnight), a time of day after a blank or a T, with or without seconds, a
// fraction of a second of zeros alone. Empty for a text that is no such datetime (a
// fraction of a second, which the server would round, perhaps into the next day, is none).
QByteArray canonicalDateTime(const QByteArray &text);

// Whether the `size` bytes at `text` are well-formed UTF-8 as the server takes it (no
// overlong forms, no surrogates, nothing above U+10FFFF).
bool isUtf8(const char *text, std::size_t size);

// The most bytes one value of a backup may have (and one row): far above anything the
// program writes, its largest being print templates of some hundred KB. Both restores read
// a backup with this as SQLite's limit of a value's length, so that a larger value is
// refused by its length, before it is read (oversizedBackupRow).
constexpr qint64 MostValueBytes = 64LL * 1024 * 1024;

// The most bytes a row of `table` with the columns `columns` may have in a backup: what
// every value may have at most (a text of a width four bytes a character, a number or a
// date a few bytes, a text without a width and bytes MostValueBytes, together), which a
// restore sets as SQLite's limit of a value's length while it copies the table. A value
// longer than that is refused by its length before it is read: a remark of 200 MB in a
// column of 60 characters is never read whole.
qint64 mostRowBytes(const TableDef &table, const QStringList &columns);

// SQLite's limit of a value's length on `db` held at mostRowBytes of a table while this
// lives, and put back after.
class RowBytesLimit
{
public:
    RowBytesLimit(sqlite3 *db, const TableDef &table, const QStringList &columns);
    ~RowBytesLimit();
    RowBytesLimit(const RowBytesLimit &) = delete;
    RowBytesLimit &operator=(const RowBytesLimit &) = delete;

private:
    sqlite3 *m_db;
    int m_before;
};

// The message refusing a restore for row `row` (counted from 1 in the file's order) of the
// table `table` (its columns `columns`) of the backup attached to `db` as `schema`, which
// SQLite would not read for a value longer than mostRowBytes: names the column and its
// length (against the column's width where it has one), read without reading the value.
QString oversizedBackupRow(sqlite3 *db, const QString &schema, const TableDef &table,
                           const QStringList &columns, qint64 row);

// The message refusing a restore: the backup's table `table` holds at its row `row`
// (counted from 1 in the file's order; `key` names it by its key where the table has one)
// a value of column `column` that a set refuses for `why`.
QString refusedBackupMessage(const QString &table, qint64 row, const QString &key,
                             const QString &column, const QString &why);

} // namespace db
