#pragma once

#include "db/connection.h"
#include "db/copy_progress.h"
#include "db/db_error.h"
#include "db/file_replacement.h"
#include "db/set_identity.h"

#include <QString>
#include <QVector>

#include <functional>
#include <memory>
#include <stdexcept>

namespace db {

class BackupFile;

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

// What the stores say of a set someone works in, of a restore without a folder for its
// work, and of a file they could not copy.
inline QString setInUseMessage(const QString &code)
{
    return QStringLiteral("帐套“%1”正在使用中。").arg(code);
}
// The same, naming who holds the set: `here`, the windows of this program that still hold it
// (setHoldersHere), and `elsewhere`, the other workstations as far as they are known ("用户
// erp，192.168.1.5"); with neither, other programs or workstations.
QString setInUseMessage(const QString &code, const QStringList &here,
                        const QStringList &elsewhere);
inline const QString NoRestoreFolderMessage =
    QStringLiteral("没有可用的临时文件夹，不能恢复。请检查磁盘空间和权限。");
inline QString cannotCopyMessage(const QString &file)
{
    return QStringLiteral("文件“%1”不能复制。").arg(file);
}

// What a file offered for a restore is.
enum class BackupCheck {
    Backup,        // a whole backup of the set asked for
    Unreadable,    // missing, not readable, or damaged
    NotABackup,    // not an account-set backup of this program
    OtherVersion,  // a backup of a schema version this program cannot restore
    OtherSet,      // a backup of another account set
    BadValue,      // a value no set holds, found as the rows are copied (the message names it)
    Definition,    // a table defined otherwise than the schema has it (the message names it)
    CheckTooLong,  // its check took more than a file of its size takes
    LogBeside,     // a log of changes not merged into it lies beside it
    DataFile,      // a file of the data folder: a set's, its log, the list, the template
    NotAFile,      // no ordinary file: a folder, a pipe, a device
    Damaged,       // an SQLite file whose pages or header SQLite finds damaged
    ForeignObject, // a view, trigger, table or index the program never makes (the message names it)
};

// Whether the message of a refusal for `reason` says more than the reason: it is then what
// a person is told.
inline bool refusalNamesItsCause(BackupCheck reason)
{
    return reason == BackupCheck::BadValue || reason == BackupCheck::Definition
        || reason == BackupCheck::CheckTooLong || reason == BackupCheck::LogBeside
        || reason == BackupCheck::DataFile || reason == BackupCheck::NotAFile
        || reason == BackupCheck::Damaged || reason == BackupCheck::ForeignObject;
}

// The refusal of a backup file with the log `log` of changes not merged into it beside it.
QString unmergedLogMessage(const QString &log);
// The refusal of a file that SQLite finds damaged, `found` what it found (in its own words,
// on a line below the sentence).
QString damagedBackupMessage(const QString &found);
// The refusal of a file holding `object` (its kind and name: "视图 v") that the program never
// makes.
QString foreignObjectMessage(const QString &object);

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

// A backup refused before anything was written: its file is one of the data folder's own
// (an account set's file, the list or the template), which a backup would replace.
class BackupTargetError : public DbError
{
public:
    using DbError::DbError;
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
    // `progress` hears how far it has come while it works. A file of the embedded data
    // folder is refused (BackupTargetError).
    virtual void backup(Connection &conn, const QString &code, const QString &file,
                        const CopyProgressReport &progress = {}) = 0;
    // Replaces set `code` by the rows of the backup in `file`, in a set of the program's own
    // schema. Refuses a file that is not a backup of this very set or holds a value no set
    // holds (BackupRefusedError) and a set that anyone still uses (SetInUseError); the set
    // is then unchanged. `progress` hears how far it has come while it works.
    virtual void restore(const QString &code, const QString &file,
                         const CopyProgressReport &progress = {}) = 0;
    // Whether `file` is a readable account-set backup taken from set `code`: of a schema
    // version this program restores and holding every table of the account schema.
    // Every table's definition is compared with the schema before anything reads a row, and
    // SQLite's check of the file that follows is held to a budget proportional to its size
    // (`progress` hears it).
    static BackupCheck checkBackup(const QString &file, const QString &code,
                                   const CopyProgressReport &progress = {});
    static bool isBackupOf(const QString &file, const QString &code)
    {
        return checkBackup(file, code) == BackupCheck::Backup;
    }
    // Throws BackupRefusedError unless `file` is a backup of set `code`, with a message that
    // names the cause where the reason alone does not (refusalNamesItsCause).
    static void requireBackupOf(const QString &file, const QString &code,
                                const CopyProgressReport &progress = {});
    // The same for a file opened once (BackupFile), which every check reads.
    static BackupCheck checkBackup(const BackupFile &file, const QString &code,
                                   const CopyProgressReport &progress = {});
    static void requireBackupOf(const BackupFile &file, const QString &code,
                                const CopyProgressReport &progress = {});
};


// Writes the identity of set `code` into a freshly created set, with a new set identity.
void stampAccountSet(Connection &conn, const QString &code);

// Backup file name proposed for set `code` on `date`: CODE-2008-3-5.bak.
QString proposedBackupName(const QString &code, const QDate &date);

} // namespace db
