#pragma once

// The raw counterparts of a till file's import: the same rows stored, the same bytes read
// and stamped, the same origins read, written plainly with SQLite's C library, libpq and
// OpenSSL, for the import bench to set the program beside.

#include "pos/exchange/pos_data_file.h"

#include <QString>

namespace rawtill {

// How many sales the program stores per transaction: the raw counterparts commit as often.
constexpr int RawChunk = pos::TPosDataInExport::DefaultChunkDocuments;

// Through SQLite's C library on the set's file, with the program's page cache and memory
// map, statements prepared once, a transaction per RawChunk sales: those before the last
// commit without waiting for the disk, the last one waits for everything, as the program's.
void rawStoreSqlite(const QString &file, qint64 firstId, int count);

// Through libpq on a connection of its own: statements prepared once, sent in pipeline
// mode, committed and their results read back after each RawChunk sales, as the program
// commits its chunks: in one transaction the server keeps every version of each day's counter row
// (djbhjs), which each sale's row updates, and every update walks them all.
void rawStorePostgres(const QString &database, qint64 firstId, int count);

// Through libpq on a connection of its own, each RawChunk sales in a transaction of their
// own, each table's rows of the chunk sent by one COPY in the text form: the plainest fast
// way to a server.
void rawCopyPostgres(const QString &database, qint64 firstId, int count);

// What the import of a file of years does to its bytes, done plainly: `file` read once, a
// megabyte at a time, into the MD5 of its bytes without the Hase line (its code) and the MD5
// of the same with Completed "True" (the code of the file marked imported), which is
// written as it is read to `stamped`'s working file, its code put in at the end, synced and
// put in place, its folder synced.
void rawReadAndStamp(const QString &file, const QString &stamped);

// The origins of site MD01 the set holds, with what tells their documents (type, date,
// partner, total) and the digests of their lines, read row by row as the import reads them:
// through SQLite's C library from the set in `file`; the number of rows.
qint64 rawOriginsSqlite(const QString &file);

// The same through libpq from `database`, in the server's binary form as the import reads
// them, row by row.
qint64 rawOriginsPostgres(const QString &database);

} // namespace rawtill
