#pragma once

#include <QString>

#include <functional>

class QWidget;

namespace core::forms {

// The administrative commands of the account sets, as the main window's command table
// runs them (registered as routines "BackupAccountSet", "RestoreAccountSet" and
// "ChangeAccountSet").

// Both need the logged-in operator's right (BackupRight, RestoreRight), whoever runs them:
// without it the refusal is shown and nothing else happens.
// "数据备份": asks, logs "进行备份", lets the operator choose the file (proposed in bak/ as
// CODE-year-month-day.bak) and writes the backup behind the wait window.
void backupOpenAccountSet(QWidget *parent = nullptr);
// "数据恢复": asks, logs "进行恢复", lets the operator choose a backup of the open set and
// puts it in place behind the wait window; the set connection is closed for it and opened
// again afterwards, whatever the outcome.
void restoreOpenAccountSet(QWidget *parent = nullptr);
// "更换帐套": closes the set connection and shows the chooser; when it ends without a
// login, the previous set is opened again. True when a new login took place. When the list
// of sets cannot be read (the server cannot be reached), says so with SetNotChangedMessage
// and leaves the set in use open.
inline const QString SetNotChangedMessage
    = QStringLiteral("现在不能更换帐套，仍使用当前的帐套。");
bool changeAccountSet(QWidget *parent = nullptr);

// How the commands ask for a file: `save` true for the backup. Returns the chosen path,
// empty when cancelled. Tests replace it.
using BackupFileChooser
    = std::function<QString(QWidget *parent, bool save, const QString &proposed)>;
void setBackupFileChooser(BackupFileChooser chooser);

} // namespace core::forms
