#pragma once

#include "db/copy_progress.h"

#include <QDate>
#include <QString>

#include <functional>

namespace db {
class AccountSetStore;
class Connection;
} // namespace db

namespace core {

class AccountSession;

// The rules of the account-set windows. Each shows its own messages through the prompt
// port, as the windows would, and returns how it ended.

// Before the chooser is shown: creates the list when it is missing and the demo set
// "YS888888" "演示数据库" whenever it is not listed (at the first start, and again after it
// has been deleted). False when either failed; its message and the error have been shown.
bool prepareAccountSetList(db::AccountSetStore &store);

// The new-account-set dialog's "确定": `code` as typed (turned to upper case) and `name`.
enum class NewSetOutcome {
    EmptyCode, // "请输入帐套代号。   ", focus on the code
    EmptyName, // "请输入帐套名称。   ", focus on the name
    BadCode, // the code rule's message, focus on the code
    CodeInUse, // "帐套代码已经使用。   "
    CreateFailed, // "建立帐套出现错误，请重新输入一个新的帐套代码再试。   ", dialog closes
    ConnectFailed, // "数据库连接失败！    ", dialog closes; set and row stay
    Created, // "成功完成！   ", dialog closes
};
NewSetOutcome createAccountSet(db::AccountSetStore &store, const QString &code,
                               const QString &name);

// The chooser's "删除" of set `code`. `openCode` is the set this program works in (it
// cannot be deleted here). `administratorLogin` runs the operator login restricted to
// the operator with id 1 on a connection to the set and tells whether it succeeded. The
// set connection of `session` is closed on the way, as for any other choice.
enum class DeleteOutcome {
    OpenSet, // "正在打开的帐套不能在这里删除！    "
    NotConfirmed, // "确实要删除吗?    " answered No
    ConnectFailed, // "数据库连接失败！    "
    NotAuthorised, // the administrator's login failed or was cancelled
    DropFailed, // "删除出错！    " (in use by another program or connection): row kept
    Deleted,
};
DeleteOutcome deleteAccountSet(AccountSession &session, const QString &code,
                               const QString &openCode,
                               const std::function<bool(db::Connection &)> &administratorLogin);

// Backup of the open set `code`, as `conn` sees it, to `file`. False when it failed; `why`
// then gets the reason in words (empty when there is none to tell): a file of the data
// folder of this computer's sets is refused before anything is written. `progress` hears
// how far the copy has come.
bool backupAccountSet(db::AccountSetStore &store, db::Connection &conn, const QString &code,
                      const QString &file, QString *why = nullptr,
                      const db::CopyProgressReport &progress = {});

// Restore of the open set from `file`: the set connection of `session` is closed, the
// backup is put in place when it was taken from this very set, and the set connection is
// opened again on the set, whether the restore succeeded or not. False when it failed;
// `why` then gets the reason in words (empty when there is none to tell). `progress` hears
// how far the copy has come.
bool restoreAccountSet(AccountSession &session, const QString &file, QString *why = nullptr,
                       const db::CopyProgressReport &progress = {});

// The backup file proposed for set `code` today: bak/CODE-2008-3-5.bak beside the program.
QString proposedBackupPath(const QString &code, const QDate &today);
QString backupFolder();

} // namespace core
