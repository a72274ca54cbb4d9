/*
 * Carries out the account-set dialogs' actions against a db::AccountSetStore: preparing the set
 * list with its demo set, creating, deleting, backing up and restoring a set, and proposing a
 * backup path. The store calls that can fail are mostly wrapped so that a db::DbError becomes a
 * shown message, a reason string or a returned outcome. Deleting and restoring close the session's
 * open set first; restoring reopens it afterwards whatever the result.
 */
#include "system/account_sets.h"

#include "core/account_session.h"
#include "system/account_set_code.h"
#include "core/free_memory.h"
#include "core/message_boxes.h"
#include "core/program_folder.h"
#include "core/prompt_port.h"
#include "system/system_config.h"
#include "db/account_set_store.h"
#include "db/connection.h"
#include "db/db_error.h"
#include "db/embedded_store.h"

#include <QDate>
#include <QDir>

namespace core {

namespace {

// The error itself, after the message that names what failed.
void showError(const db::DbError &e)
{
    prompts().message(programTitle(), e.message(), PromptPort::Icon::Error);
}

} // namespace

QString connectFailedMessage(const QString &failure)
{
    return QStringLiteral("数据库连接失败！    ") + QLatin1Char('\n') + failure;
}

bool prepareAccountSetList(db::AccountSetStore &store)
{
    try {
        // The list is created on first use; a failure here returns before the demo set is looked
        // at.
        if (!store.listExists())
            store.createList();
    } catch (const db::DbError &e) {
        ShowInfo(QStringLiteral("初始化帐套出现错误。   "));
        showError(e);
        return false;
    }
    const QString demo = db::AccountSetStore::DemoCode;
    // An already listed demo set is left untouched, so preparing the list can run again and again.
    if (store.isListed(demo))
        return true;
    try {
        // A database left behind by a deleted demo set is replaced.
        store.createDatabase(demo);
        store.addToList(demo, db::AccountSetStore::DemoName);
    } catch (const db::DbError &e) {
        ShowInfo(QStringLiteral("建立演示数据库帐套出现错误，请再试一下。   "));
        showError(e);
        return false;
    }
    return true;
}

NewSetOutcome createAccountSet(db::AccountSetStore &store, const QString &typedCode,
                               const QString &typedName)
{
    // The code is trimmed and upper-cased before every check, so "ab1 " is checked, looked up and
    // created as "AB1".
    const QString code = typedCode.trimmed().toUpper();
    if (code.isEmpty()) {
        ShowInfo(QStringLiteral("请输入帐套代号。   "));
        return NewSetOutcome::EmptyCode;
    }
    if (typedName.trimmed().isEmpty()) {
        ShowInfo(QStringLiteral("请输入帐套名称。   "));
        return NewSetOutcome::EmptyName;
    }
    const AccountSetCodeProblem problem = checkAccountSetCode(code);
    if (problem != AccountSetCodeProblem::None) {
        ShowInfo(accountSetCodeMessage(problem));
        return NewSetOutcome::BadCode;
    }
    if (store.isListed(code)) {
        ShowInfo(QStringLiteral("帐套代码已经使用。   "));
        return NewSetOutcome::CodeInUse;
    }
    try {
        // The length check throws into the same handler as a failed creation, so an over-long code
        // gets the create-failed message and outcome.
        if (code.size() > AccountSetCodeMaxLength)
            throw db::DbError(QStringLiteral("帐套代码“%1”太长。").arg(code));
        store.createDatabase(code);
    } catch (const db::DbError &) {
        ShowInfo(QStringLiteral("建立帐套出现错误，请重新输入一个新的帐套代码再试。   "));
        return NewSetOutcome::CreateFailed;
    }
    // The name is kept as typed.
    store.addToList(code, typedName);
    try {
        // The new set is opened only to confirm that it connects; the returned connection is not
        // kept here.
        store.openSet(code);
    } catch (const db::DbError &e) {
        ShowInfo(connectFailedMessage(e.message()));
        return NewSetOutcome::ConnectFailed;
    }
    ShowInfo(QStringLiteral("成功完成！   "));
    return NewSetOutcome::Created;
}

DeleteOutcome deleteAccountSet(AccountSession &session, const QString &code,
                               const QString &openCode,
                               const std::function<bool(db::Connection &)> &administratorLogin)
{
    // Codes compare case-insensitively, so "ab1" matches an open "AB1"; with no set open, any code
    // may be deleted.
    if (!openCode.isEmpty() && code.compare(openCode, Qt::CaseInsensitive) == 0) {
        ShowInfo(QStringLiteral("正在打开的帐套不能在这里删除！    "));
        return DeleteOutcome::OpenSet;
    }
    if (!ConfirmDefaultNo(QStringLiteral("确实要删除吗?    ")))
        return DeleteOutcome::NotConfirmed;
    // Once confirmed, the session's set is closed first, and it stays closed on every later
    // return.
    session.closeSet();
    db::AccountSetStore &store = *session.store();
    {
        // The connection lives only inside this block, so it is closed before dropDatabase runs.
        std::unique_ptr<db::Connection> conn;
        try {
            conn = store.openSet(code);
        } catch (const db::DbError &e) {
            ShowInfo(connectFailedMessage(e.message()));
            return DeleteOutcome::ConnectFailed;
        }
        // The caller's login runs against the very set about to be dropped; a false return stops
        // with nothing dropped.
        if (!administratorLogin(*conn))
            return DeleteOutcome::NotAuthorised;
    }
    try {
        store.dropDatabase(code);
    } catch (const db::DbError &) {
        ShowInfo(QStringLiteral("删除出错！    "));
        return DeleteOutcome::DropFailed;
    }
    // The list entry goes only after the drop has succeeded.
    store.removeFromList(code);
    return DeleteOutcome::Deleted;
}

bool backupAccountSet(db::AccountSetStore &store, db::Connection &conn, const QString &code,
                      const QString &file, QString *why, const db::CopyProgressReport &progress)
{
    const QString dataFile = db::EmbeddedStore::DataFileMessage;
    const core::ReleaseFreeMemoryAfter release;
    if (why)
        why->clear();
    // A target inside the embedded data folder is turned into a BackupTargetError, and only that
    // case fills why; any other DbError returns false with why left cleared.
    try {
        // The sets of this computer, whichever store is open now.
        if (db::EmbeddedStore::isDataFile(embeddedDataFolder(), file))
            throw db::BackupTargetError(file);
        store.backup(conn, code, file, progress);
        return true;
    } catch (const db::BackupTargetError &) {
        if (why)
            *why = dataFile;
        return false;
    } catch (const db::DbError &) {
        return false;
    }
}

namespace {

// restoreAccountSet uses this only when refusalNamesItsCause is false for the reason; an empty
// result leaves why empty.
QString refusalText(db::BackupCheck reason)
{
    switch (reason) {
    case db::BackupCheck::Unreadable:
        return QStringLiteral("所选文件无法读取：文件不存在、没有读取权限或已损坏。");
    case db::BackupCheck::NotABackup:
        return QStringLiteral("所选文件不是本程序的帐套备份文件。");
    case db::BackupCheck::OtherVersion:
        return QStringLiteral("所选备份来自本程序的其他版本，不能在本版本中恢复。");
    case db::BackupCheck::OtherSet:
        return QStringLiteral("所选备份不是当前帐套的备份。");
    case db::BackupCheck::BadValue:  // the refusal's own message names its cause
    case db::BackupCheck::Definition:
    case db::BackupCheck::CheckTooLong:
    case db::BackupCheck::LogBeside:
    case db::BackupCheck::DataFile:
    case db::BackupCheck::NotAFile:
    case db::BackupCheck::Damaged:
    case db::BackupCheck::ForeignObject:
    case db::BackupCheck::Backup:
        break;
    }
    return {};
}

} // namespace

bool restoreAccountSet(AccountSession &session, const QString &file, QString *why,
                       const db::CopyProgressReport &progress)
{
    const QString code = session.connectionCode();
    // With no code or no store there is nothing to restore into, and why is left as it was.
    if (code.isEmpty() || !session.store())
        return false;
    // The sets of this computer are never read as a backup, whichever store is open now.
    if (db::EmbeddedStore::isDataFile(embeddedDataFolder(), file)) {
        if (why)
            *why = db::EmbeddedStore::DataFileMessage;
        return false;
    }
    // The set is closed before the restore and reopened at the end whether or not the restore
    // succeeded.
    session.closeSet();
    const core::ReleaseFreeMemoryAfter release;
    bool restored = true;
    QString reason;
    try {
        session.store()->restore(code, file, progress);
    } catch (const db::BackupRefusedError &e) {
        restored = false;
        // A refusal that names its own cause passes its message on; otherwise the reason's fixed
        // text is used.
        reason = db::refusalNamesItsCause(e.reason()) ? e.message() : refusalText(e.reason());
    } catch (const db::SetInUseError &e) {
        // Names what holds the set: a window of this program, or other workstations.
        restored = false;
        reason = e.message();
    } catch (const db::DbError &) {
        // Any other database error leaves the reason empty, so why is cleared and the caller gets
        // no cause to show.
        restored = false;
    }
    if (why)
        *why = reason;
    session.openSet(code);
    // The system configuration is reloaded from the reopened connection only after a successful
    // restore.
    if (restored)
        LoadSystemConfig(*session.connection());
    return restored;
}

QString backupFolder()
{
    return besideProgram(QStringLiteral("bak"));
}

QString proposedBackupPath(const QString &code, const QDate &today)
{
    // The store's proposed file name for the code and day, placed in the bak folder beside the
    // program.
    return QDir(backupFolder()).filePath(db::proposedBackupName(code, today));
}

} // namespace core
