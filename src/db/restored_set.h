#pragma once

#include "db/copy_progress.h"

#include <QString>

namespace db {

class BackupSource;

// Writes a new account set into the file `path` (made empty) from the rows of `backup`, as
// the embedded restore puts it in place: the schema's tables as
// this program makes them, the backup's rows of their columns copied in, each value checked
// as every restore checks it (refusedBackupRow), then the schema's indexes, guards and
// triggers, the counters derived from the rows, and an integrity check. Nothing of the
// backup's own definitions or statistics comes over, whatever its page size. `progress`
// hears each table's rows as they go and each table's indexes. Throws BackupRefusedError for
// a value refused (with the house's message) and DbError for any other failure.
// Returns the rows copied.
qint64 writeRestoredSet(BackupSource &backup, const QString &path,
                        const CopyProgressReport &progress);

} // namespace db
