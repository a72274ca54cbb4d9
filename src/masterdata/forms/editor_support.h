#pragma once

#include "core/row_changes.h"
#include "core/shared_state.h"
#include "db/db_error.h"
#include "masterdata/flat_master_store.h"
#include "masterdata/forms/form_support.h"
#include "ui/typed_entry.h"

#include <QHash>
#include <QString>
#include <QWidget>

#include <functional>

class QDialog;
class QLineEdit;

namespace masterdata::forms {

// The pieces the goods and partner editors share.

// The editor mode of the shared OpenMode: 1 a new row, 3 looking at a row, else editing.
EditorMode editorModeOf(int openMode);

// Where an editor of one master row stands between its saves.
struct EditorState
{
    explicit EditorState(EditorMode openedIn)
        : mode(openedIn)
    {}

    EditorMode mode;
    QString oldCode;       // the code of the row as read ('' for a new row)
    QString categoryCode;  // the category chosen
    bool isNew = false;
    bool modified = false;
    bool loading = false;  // the boxes are being filled: their changes are no edits

    // Whether 增加 or 确定 has something to save first.
    bool pending() const { return isNew || modified; }
    void markModified()
    {
        if (!loading)
            modified = true;
    }
    // A new row is being shown.
    void beginNew()
    {
        mode = EditorMode::Add;
        isNew = true;
        oldCode.clear();
    }
};

// Whether an editor's save found its row changed or gone meanwhile (`written`): that is
// told (core::askToReread) and `reread` runs when the operator wants the row read again.
bool notWritten(core::RowWrite written, const std::function<void()> &reread);

// An editor's save: `write` saves the typed row and returns the store's SaveResult (its
// refusal, whether it was written and the code saved). A refusal is shown with the focus
// on its box, a database error in the error box; both answer false. A row changed or gone
// meanwhile is told (core::askToReread), nothing typed is lost, and `reread` runs when the
// operator wants the row read again; false. Once saved the code goes to RefreshKey, the
// editor edits the saved row and `showSaved(code)` puts the saved values in the boxes.
template<typename Write, typename ShowSaved>
bool saveEditorRow(EditorState &state, const QHash<QString, QWidget *> &boxes, Write write,
                   ShowSaved showSaved, const std::function<void()> &reread)
{
    // What is typed must read before anything is written.
    if (!boxes.isEmpty() && !ui::confirmTypedEntries(boxes.begin().value()->window()))
        return false;
    try {
        const auto r = write();
        if (r.refusal) {
            showRefusal(*r.refusal, boxes);
            return false;
        }
        if (notWritten(r.written, reread))
            return false;
        core::shared().RefreshKey = r.code;
        state.mode = EditorMode::Edit;
        state.isNew = false;
        state.oldCode = r.code;
        state.loading = true;
        showSaved(r.code);
        state.loading = false;
        state.modified = false;
        return true;
    } catch (const db::DbError &e) {
        showDbError(e);
        return false;
    }
}

// Reads an editor's row again after a save found it changed meanwhile: `read()` answers
// the row as stored now (nothing when it is gone, which is told); `show(fresh)` shows it
// with what the operator typed kept and makes it the row as read. Database errors go to
// the error box.
template<typename Read, typename Show>
void rereadEditorRow(Read read, Show show)
{
    try {
        const auto fresh = read();
        if (!fresh) {
            core::askToReread(core::RowWrite::Gone);
            return;
        }
        show(*fresh);
    } catch (const db::DbError &e) {
        showDbError(e);
    }
}

// Shows a category picker through `runPicker` (Param1 set to the name in `nameBox`); a
// category chosen goes to `categoryCode` and its name to `nameBox`. Whether one was
// chosen. The picker's DialogResult is cleared afterwards: it is not the editor's.
bool pickCategory(QLineEdit *nameBox, QString &categoryCode,
                  const std::function<void()> &runPicker);

// The editor's 确定: closes `editor` accepted when nothing is to be saved (`pending`
// false) or once `save` succeeds.
void confirmEditor(QDialog &editor, bool pending, const std::function<bool()> &save);

} // namespace masterdata::forms
