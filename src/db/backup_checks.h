#pragma once

#include "db/copy_progress.h"

#include <QString>

namespace db {

class BackupFile;
class Connection;

// Why the tables and indexes of the SQLite file open as `conn` are not defined as this
// program defines those of an account set, in any version it restores: the message refusing
// the file, naming the table and what it has that the schema does not (a column, hidden and
// generated ones included, a CHECK other than a text's width, a DEFAULT where the schema has
// none, a collation, a key or reference of its own, an index on anything but columns);
// empty when every definition is one of the program's. Only the definitions are read, never
// a row: nothing a file defines is worked out before it is known to be the program's own.
QString foreignDefinition(Connection &conn);

// The work a check of a file of `bytes` bytes may take (in SQLite's steps): many times what
// the check of a backup of that size takes, however its rows are made up.
qint64 checkBudget(qint64 bytes);

// SQLite's own check of the file `path` (its pages, its rows against their definitions):
// "ok", or what it found. It is stopped once it took `budget` steps, with a refusal
// (BackupRefusedError); `progress` hears how far into that budget it is as it goes. Throws
// DbError where the file cannot be read.
QString boundedQuickCheck(const QString &path, qint64 budget, const CopyProgressReport &progress);
// The same on a file opened once.
QString boundedQuickCheck(const BackupFile &file, qint64 budget, const CopyProgressReport &progress);

// The refusal of a file whose check went past its budget.
extern const QString CheckTooLongMessage;

} // namespace db
