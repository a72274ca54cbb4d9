#pragma once

#include "db/schema.h"

#include <QString>
#include <QStringList>
#include <QVector>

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

// The message refusing a restore: the backup's table `table` holds at its row `row`
// (counted from 1 in the file's order; `key` names it by its key where the table has one)
// a value of column `column` that a set refuses for `why`.
QString refusedBackupMessage(const QString &table, qint64 row, const QString &key,
                             const QString &column, const QString &why);

} // namespace db
