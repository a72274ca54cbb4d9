#pragma once

#include "db/copy_progress.h"
#include "db/file_replacement.h"
#include "db/server_copy.h"

#include <QString>

#include <memory>

namespace db {

class BackupFile;

// A backup as a restore reads its rows, on either backend. It is refused (BackupRefusedError)
// unless it is a whole backup of the set asked for. A backup of an older version of the
// schema is brought up to date first on a private working copy (WorkingFile) in `workFolder`,
// named after `workName`, gone with this object: the rows then arrive as the upgrade would
// have left them in the set itself. The file is read in one snapshot, and what is read is
// what was checked: the identity and version are checked again in it, so that a file put
// in the backup's place meanwhile is refused too. The file is opened once (BackupFile): the
// checks, the copy brought up to date and the rows read all read that one file.
class BackupSource
{
public:
    // `progress` hears the checks of the file as they go.
    BackupSource(const QString &file, const QString &code, const QString &workFolder,
                 const QString &workName, const CopyProgressReport &progress = {});
    ~BackupSource();
    BackupSource(const BackupSource &) = delete;
    BackupSource &operator=(const BackupSource &) = delete;

    SqliteReader &reader() { return *m_reader; }
    // What SQLite opens (as a URI, for reading only) to read the file: the backup itself as
    // it was opened once (BackupFile), or its copy brought up to date.
    const QString &path() const { return m_path; }
    // Throws BackupRefusedError unless the database `schema` of `db` (the file opened there
    // again, in a transaction that reads it from now on) is still the backup checked.
    void requireSameIn(sqlite3 *db, const QString &schema) const;

private:
    QString m_file;
    QString m_code;
    QString m_path;
    std::unique_ptr<WorkingFile> m_upgraded;
    std::unique_ptr<BackupFile> m_opened;
    std::unique_ptr<SqliteReader> m_reader;
};

} // namespace db
