#pragma once

#include "core/prompt_port.h"

#include <QString>

#include <exception>
#include <functional>

namespace core {

// The message boxes every window uses, asked through the prompt port. Texts are shown as
// they stand, trailing blanks included.

// Information box with one OK button, caption "提示信息": every validation failure and
// refusal outside the point of sale.
void ShowInfo(const QString &text);

// The refusal of a value the operator typed (a text that is no number, a code that finds
// nothing): ShowInfo's box, the one look of such a refusal in every window.
void RefuseTypedValue(const QString &text);
// A typed text that is no number ("请输入数字。"), so refused.
void ShowNotANumber();

// The program's error box, caption the program's title, with the error's text: an error that
// nothing closer to it handled (a command's window, the start-up, a window's handler).
void ShowError(const std::exception &error);

// Yes/No question, caption "操作确认", Yes as the default button: ordinary questions.
bool Confirm(const QString &text);

// Yes/No question, caption "操作确认", No as the default button, so that Enter answers No:
// asked before destructive acts (red reversal, delete, cleanup).
bool ConfirmDefaultNo(const QString &text);

// Yes/No question, caption "确认", Yes as the default button: asked by the save buttons of
// the trade, consignment and expense documents.
bool ConfirmYesNo(const QString &text);

// Yes/No/Cancel question (是/否/取消), caption "操作确认", Yes as the default button: asked
// when a window that holds unsaved edits is left (保存, 不保存, 留下).
PromptPort::Choice ConfirmSaveChanges(const QString &text);

// What leaving a window that holds edits not yet written asks.
inline const QString SaveChangesQuestion = QStringLiteral("是否保存已做的修改？");

// The one way a window with edits not yet written is left (Esc, the close box, its 取消 or
// 退出), called from its reject(): when `unsaved`, asks SaveChangesQuestion (是/否/取消).
// 是 runs `save`, which answers whether the edits were written; 否 drops them; 取消 stays
// with them. Whether the window may close now (nothing unsaved, 否, or 是 and written).
bool MayLeave(bool unsaved, const std::function<bool()> &save);

// Refusal of a settings window's 确定 when its settings could not be read: what it shows
// are not the stored settings, and storing them would overwrite those.
inline const QString SettingsNotReadMessage =
    QStringLiteral("设置没有读出，不能保存。请关闭本窗口后重新打开。");

} // namespace core
