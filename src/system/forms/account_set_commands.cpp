#include "system/forms/account_set_commands.h"

#include "core/account_session.h"
#include "core/data_module.h"
#include "system/admin_rights.h"
#include "system/login.h"
#include "system/account_sets.h"
#include "system/system_config.h"
#include "system/forms/account_set_chooser.h"
#include "system/forms/wait_window.h"
#include "core/message_boxes.h"
#include "core/operation_log.h"
#include "core/prompt_port.h"
#include "core/shared_state.h"
#include "db/file_replacement.h"
#include "core/window_registry.h"
#include "db/connection.h"
#include "db/account_set_store.h"
#include "db/db_error.h"

#include <QDate>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

namespace core::forms {

namespace {

const QString BackupFilter = QStringLiteral("帐套备份文件(*.bak);;所有文件(*)");

QString chooseWithDialog(QWidget *parent, bool save, const QString &proposed)
{
    return save ? QFileDialog::getSaveFileName(parent, QString(), proposed, BackupFilter)
                : QFileDialog::getOpenFileName(parent, QString(), proposed, BackupFilter);
}

BackupFileChooser &fileChooser()
{
    static BackupFileChooser chooser = chooseWithDialog;
    return chooser;
}

void logOperation(db::Connection &conn, const QString &title)
{
    try {
        LogOperation(conn, shared().OperatorName, title);
    } catch (const db::DbError &e) {
        prompts().message(programTitle(), e.message(), PromptPort::Icon::Error);
    }
}

// The end of a backup or a restore: `doneText`, or `failedText` with the reason below it
// when there is one to tell.
void showOutcome(bool done, const QString &doneText, const QString &failedText,
                 const QString &why)
{
    if (done)
        ShowInfo(doneText);
    else if (why.isEmpty())
        ShowInfo(failedText);
    else
        ShowInfo(failedText + QLatin1Char('\n') + why);
}

} // namespace

void setBackupFileChooser(BackupFileChooser chooser)
{
    fileChooser() = chooser ? std::move(chooser) : BackupFileChooser(chooseWithDialog);
}

void backupOpenAccountSet(QWidget *parent)
{
    AccountSession &session = AccountSession::instance();
    if (!session.connection() || !session.store())
        return;
    if (!dm1().CheckRight(BackupRight, true))
        return;
    if (!Confirm(QStringLiteral("确认进行帐套备份吗？  ")))
        return;
    logOperation(*session.connection(), QStringLiteral("进行备份"));
    db::makePrivateFolder(backupFolder());
    const QString code = shared().AccountSetCode;
    const QString file
        = fileChooser()(parent, true, proposedBackupPath(code, QDate::currentDate()));
    if (file.isEmpty())
        return;
    bool done = false;
    QString why;
    {
        WaitWindowScope wait;
        done = backupAccountSet(*session.store(), *session.connection(), code, file, &why,
                                wait.progressReport(Tjdt::Work::Backup));
    }
    showOutcome(done, QStringLiteral("备份完成！   "), QStringLiteral("备份出错！   "), why);
}

void restoreOpenAccountSet(QWidget *parent)
{
    AccountSession &session = AccountSession::instance();
    if (!session.connection() || !session.store())
        return;
    if (!dm1().CheckRight(RestoreRight, true))
        return;
    if (!Confirm(QStringLiteral("确认进行帐套恢复吗？  ")))
        return;
    logOperation(*session.connection(), QStringLiteral("进行恢复"));
    db::makePrivateFolder(backupFolder());
    const QString file = fileChooser()(parent, false, backupFolder());
    if (file.isEmpty())
        return;
    bool done = false;
    QString why;
    {
        WaitWindowScope wait;
        try {
            done = restoreAccountSet(session, file, &why,
                                     wait.progressReport(Tjdt::Work::Restore));
        } catch (const db::DbError &e) {
            // The set could not be opened again, or its configuration not read.
            wait.close();
            prompts().message(programTitle(), e.message(), PromptPort::Icon::Error);
        }
    }
    // The header and the status bar show the company of the data now open.
    RefreshStatusBar();
    showOutcome(done, QStringLiteral("恢复完成！   "), QStringLiteral("恢复出错！   "), why);
}

bool changeAccountSet(QWidget *parent)
{
    AccountSession &session = AccountSession::instance();
    const QString previous = session.connectionCode();
    // The chooser needs the list of sets: while the server cannot be reached, the set in use
    // stays open and nothing else changes.
    if (session.store()) {
        try {
            session.store()->listExists();
        } catch (const db::DbError &e) {
            ShowError(db::DbError(SetNotChangedMessage + QLatin1Char('\n') + e.message()));
            return false;
        }
    }
    session.closeSet();
    bool terminated = false;
    if (runAccountSetChooser(session, parent, &terminated))
        return true;
    if (terminated)
        return false;
    // The chooser closed without a choice: back to the set in use before.
    if (!previous.isEmpty()) {
        try {
            session.openSet(previous);
        } catch (const db::DbError &e) {
            prompts().message(programTitle(), e.message(), PromptPort::Icon::Error);
        }
    }
    // No set open now: the commands that work on one are refused until a set is chosen.
    if (!session.connection())
        updateCommandRights();
    return false;
}

} // namespace core::forms

JXC_REGISTER_WINDOW(BackupAccountSet, [] { core::forms::backupOpenAccountSet(); })
JXC_REGISTER_WINDOW(RestoreAccountSet, [] { core::forms::restoreOpenAccountSet(); })
JXC_REGISTER_WINDOW(ChangeAccountSet, [] { core::forms::changeAccountSet(); })
