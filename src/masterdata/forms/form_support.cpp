/*
 * Implements the shared helpers of the master windows: the account set's connection from the data
 * module, the error box titled with the program title, and the display of a refused check.
 */
#include "masterdata/forms/form_support.h"

#include "core/data_module.h"
#include "core/message_boxes.h"
#include "core/prompt_port.h"
#include "db/db_error.h"

#include <QKeyEvent>
#include <QWidget>

namespace masterdata::forms {

db::Connection &accountConnection()
{
    return core::dm1().connection();
}

void showDbError(const db::DbError &error)
{
    core::prompts().message(core::programTitle(), error.message(),
                            core::PromptPort::Icon::Error);
}

void showRefusal(const Refusal &refusal, const QHash<QString, QWidget *> &boxes)
{
    core::ShowInfo(refusal.message);
    // Looked up by lowercased field name, as the editors key their boxes; an unknown field leaves
    // the focus where it is.
    if (QWidget *w = boxes.value(refusal.field.toLower()))
        w->setFocus();
}

} // namespace masterdata::forms
