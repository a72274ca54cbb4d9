/*
 * Small helpers the master editors share: mapping the open mode number to EditorMode, running a
 * category picker through the shared state, handling a row that was not written, and closing an
 * editor after saving.
 */
#include "masterdata/forms/editor_support.h"

#include "core/shared_state.h"

#include <QDialog>
#include <QLineEdit>

namespace masterdata::forms {

EditorMode editorModeOf(int openMode)
{
    if (openMode == int(EditorMode::Add))
        return EditorMode::Add;
    if (openMode == int(EditorMode::View))
        return EditorMode::View;
    // Any value other than Add or View, unknown ones included, opens for editing.
    return EditorMode::Edit;
}

bool pickCategory(QLineEdit *nameBox, QString &categoryCode,
                  const std::function<void()> &runPicker)
{
    core::SharedState &s = core::shared();
    s.Param1 = nameBox->text();
    runPicker();
    const bool chosen = s.DialogResult > 0;
    if (chosen) {
        categoryCode = s.Result1;
        nameBox->setText(s.Result2);
    }
    // DialogResult is reset after it is read, so a later check does not see this pick.
    s.DialogResult = 0;
    return chosen;
}

bool notWritten(core::RowWrite written, const std::function<void()> &reread)
{
    if (written == core::RowWrite::Written)
        return false;
    // reread runs only when the operator agrees; true is returned either way, since the row was
    // not written.
    if (core::askToReread(written))
        reread();
    return true;
}

void confirmEditor(QDialog &editor, bool pending, const std::function<bool()> &save)
{
    // save runs only when changes are pending; a failed save keeps the editor open.
    if (!pending || save())
        editor.accept();
}

} // namespace masterdata::forms
