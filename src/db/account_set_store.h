#pragma once

#include "db/connection.h"
#include "db/copy_progress.h"
#include "db/db_error.h"
#include "db/set_identity.h"

#include <QString>
#include <QVector>

#include <functional>
#include <memory>
#include <stdexcept>

namespace db {

struct AccountSetInfo
{
    int id = 0;
    QString code;
    QString name;
    bool isDefault = false;
};

// The set is open in another program or connection; restore and delete wait for it.
class SetInUseError : public DbError
{
public:
    using DbError::DbError;
};

// What a file offered for a restore is.
enum class BackupCheck {
    Backup,        // a whole backup of the set asked for
    Unreadable,    // missing, not readable, or damaged
    NotABackup,    // not an account-set backup of this program
    OtherVersion,  // a backup of a schema version this program cannot restore
    OtherSet,      // a backup of another account set
};

// A restore refused before anything was changed, with the reason.
class BackupRefusedError : public DbError
{
public:
    BackupRefusedError(BackupCheck reason, const QString &message)
        : DbError(message)
        , m_reason(reason)
    {}
    BackupCheck reason() const { return m_reason; }

private:
    BackupCheck m_reason;
};

// Where account sets live: the list `erp_ztmc`, one database per set made from the
// template, backup and restore. The windows drive these steps in their own order and
// turn each failure into their own message.
class AccountSetStore
{
public:
    static inline const QString DemoCode = QStringLiteral("YS888888");
    static inline const QString DemoName = QStringLiteral("演示数据库");

    virtual ~AccountSetStore() = default;

    // The connection to the list's database (the master connection).
    virtual Connection &master() = 0;

    // Whether the list table exists yet, and its creation.
    bool listExists();
    void createList();

    bool isListed(const QString &code);
    // The list, default sets first, then by id.
    QVector<AccountSetInfo> listSets();
    // Adds a row with id max+1 (1 for an empty list).
    void addToList(const QString &code, const QString &name);
    // Writes name and default flag of the row `info.code`.
    void updateListRow(const AccountSetInfo &info);
    void removeFromList(const QString &code);

    // Creates the database of set `code` from the template, replacing a stale one
    // that no list row names. Throws on failure.
    virtual void createDatabase(const QString &code) = 0;
    // Removes the database of set `code`; throws SetInUseError while anyone uses it.
    virtual void dropDatabase(const QString &code) = 0;
    // A new connection to set `code`, holding the set's shared use lock.
    virtual std::unique_ptr<Connection> openSet(const QString &code) = 0;
    // Writes a consistent copy of set `code`, as seen by `conn`, to `file`, replacing it.
    // `progress` hears how far it has come while it works.
    virtual void backup(Connection &conn, const QString &code, const QString &file,
                        const CopyProgressReport &progress = {}) = 0;
    // Replaces set `code` by the backup in `file`. Refuses a file that is not a backup of
    // this very set (BackupRefusedError) and a set that anyone still uses (SetInUseError);
    // the set is then unchanged. `progress` hears how far it has come while it works.
    virtual void restore(const QString &code, const QString &file,
                         const CopyProgressReport &progress = {}) = 0;
    // Whether `file` is a readable account-set backup taken from set `code`: of a schema
    // version this program restores and holding every table of the account schema.
    static BackupCheck checkBackup(const QString &file, const QString &code);
    static bool isBackupOf(const QString &file, const QString &code)
    {
        return checkBackup(file, code) == BackupCheck::Backup;
    }
    // Throws BackupRefusedError unless `file` is a backup of set `code`.
    static void requireBackupOf(const QString &file, const QString &code);
};

// Writes `file` through `write`, which fills a temporary file beside it, made empty and
// readable by its owner only (0600) before `write` starts: the file is then replaced whole,
// as private, and a failed write leaves the old file
// and no temporary one. Temporary files of this naming that a killed process left in the
// folder, untouched for half an hour, are removed first.
void replaceFileWith(const QString &file, const std::function<void(const QString &tmp)> &write);
// Copies the contents of `from` into `to`, made private (0600) first when it is missing;
// false when either could not be read or written.
bool copyPrivately(const QString &from, const QString &to);
// Removes an SQLite database file with its write-ahead log and shared-memory files.
void removeSqliteFiles(const QString &path);

// Writes the identity of set `code` into a freshly created set, with a new set identity.
void stampAccountSet(Connection &conn, const QString &code);

// Backup file name proposed for set `code` on `date`: CODE-2008-3-5.bak.
QString proposedBackupName(const QString &code, const QDate &date);

} // namespace db
