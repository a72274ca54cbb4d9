/*
 * Sends every message box and question through the installed prompt port. Each wrapper fixes the
 * caption, icon and default button, so the same kind of box looks the same in every window.
 * MayLeave adds the three-way save question to the caller's save routine to decide whether a
 * window may close.
 */
#include "core/message_boxes.h"

#include "core/formats.h"
#include "core/prompt_port.h"

namespace core {

namespace {

const QString InfoCaption = QStringLiteral("提示信息");
const QString ConfirmCaption = QStringLiteral("操作确认");
const QString SaveCaption = QStringLiteral("确认");

} // namespace

void ShowInfo(const QString &text)
{
    prompts().message(InfoCaption, text, PromptPort::Icon::Information);
}

void RefuseTypedValue(const QString &text)
{
    ShowInfo(text);
}

void ShowNotANumber()
{
    RefuseTypedValue(NotANumberMessage);
}

void ShowError(const std::exception &error)
{
    // The caption comes from programTitle(), so it reads "进销存" until a title is set.
    prompts().message(programTitle(), QString::fromUtf8(error.what()), PromptPort::Icon::Error);
}

bool Confirm(const QString &text)
{
    return prompts().ask(ConfirmCaption, text, PromptPort::Default::Yes);
}

bool ConfirmDefaultNo(const QString &text)
{
    return prompts().ask(ConfirmCaption, text, PromptPort::Default::No);
}

bool ConfirmYesNo(const QString &text)
{
    return prompts().ask(SaveCaption, text, PromptPort::Default::Yes);
}

PromptPort::Choice ConfirmSaveChanges(const QString &text)
{
    return prompts().choose(ConfirmCaption, text, PromptPort::Default::Yes);
}

bool MayLeave(bool unsaved, const std::function<bool()> &save)
{
    if (!unsaved)
        return true;
    // Only Yes with a successful save, or No, lets the window close. Cancel falls through to the
    // final false, and so would any Choice value not listed.
    switch (ConfirmSaveChanges(SaveChangesQuestion)) {
    case PromptPort::Choice::Yes:
        return save();
    case PromptPort::Choice::No:
        return true;
    case PromptPort::Choice::Cancel:
        break;
    }
    return false;
}

} // namespace core
