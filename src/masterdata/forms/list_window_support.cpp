/*
 * Helpers shared by the master-data list windows: grid setup and key checks, the current row's
 * value, and a prefix filter on one field. They also prepare core::shared() for an editor window
 * (OpenMode 1 for a new record, 2 for an existing one), delete the current row and preview the
 * shown rows.
 */
#include "masterdata/forms/list_window_support.h"

#include "core/message_boxes.h"
#include "core/prompt_port.h"
#include "core/shared_state.h"
#include "db/db_error.h"
#include "masterdata/forms/form_support.h"
#include "masterdata/forms/master_tree_view.h"
#include "masterdata/goods_partner_texts.h"
#include "masterdata/master_texts.h"
#include "ui/data_grid.h"
#include "ui/grid_proxy.h"
#include "ui/print_form.h"

#include <QGuiApplication>
#include <QKeyEvent>

namespace masterdata::forms {

void setUpListGrid(ui::DataGrid &grid, QObject *window)
{
    grid.view()->setSelectionMode(QAbstractItemView::SingleSelection);
    grid.view()->setSelectionBehavior(QAbstractItemView::SelectRows);
    // The window's eventFilter then sees the grid's keys; isEnterInGrid checks them and, unlike
    // the ledger lists, accepts Return or Enter with any modifiers.
    grid.view()->installEventFilter(window);
}

QPushButton *buttonWithText(const QList<QPushButton *> &buttons, const QString &text)
{
    // Returns the first button whose text matches exactly; nullptr when none does.
    for (QPushButton *b : buttons) {
        if (b->text() == text)
            return b;
    }
    return nullptr;
}

bool isEnterInGrid(const ui::DataGrid &grid, QObject *watched, QEvent *event)
{
    if (watched != grid.view() || event->type() != QEvent::KeyPress)
        return false;
    const int key = static_cast<QKeyEvent *>(event)->key();
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

QString currentValue(const ui::DataGrid &grid, const QString &field)
{
    const int row = grid.currentSourceRow();
    return row < 0 ? QString() : grid.gridModel()->value(row, field).toString();
}

void showRowsBeginningWith(ui::DataGrid &grid, const QString &field, const QString &code)
{
    // An empty code removes the matcher and shows every row. Otherwise a row shows when its field
    // starts with code, ignoring case, so "ab" keeps AB01; if the current row was filtered out,
    // the first shown row becomes current.
    if (code.isEmpty()) {
        grid.proxy()->setRowMatcher({});
    } else {
        const ui::GridModel *model = grid.gridModel();
        grid.proxy()->setRowMatcher([model, field, code](int row) {
            return model->value(row, field).toString().startsWith(code, Qt::CaseInsensitive);
        });
    }
    if (grid.currentSourceRow() < 0 && grid.shownRowCount() > 0)
        grid.setCurrentSourceRow(grid.sourceRow(0));
}

bool readyEditorForNew(const MasterTreeView &tree)
{
    // With an empty tree there is no group for the new record, so the message is shown and nothing
    // is prepared.
    if (tree.isEmpty()) {
        core::prompts().message(core::programTitle(),
                                texts::AddCategoryFirst, core::PromptPort::Icon::Information);
        return false;
    }
    core::SharedState &s = core::shared();
    s.OpenMode = 1;
    s.RefreshKey.clear();
    s.DefaultGroupCode = tree.currentCode();
    return true;
}

bool readyEditorForRow(const ui::DataGrid &grid, const QString &code)
{
    if (grid.shownRowCount() == 0 || code.isEmpty())
        return false;
    core::SharedState &s = core::shared();
    s.OpenMode = 2;
    s.RefreshKey.clear();
    s.Param1 = code;
    return true;
}

void deleteListedRow(ui::DataGrid &grid, const QString &code,
                     const std::function<bool()> &remove, const std::function<void()> &reload)
{
    if (grid.shownRowCount() == 0 || code.isEmpty())
        return;
    if (!core::Confirm(texts::ConfirmDelete))
        return;
    try {
        // remove returning false means the record is in use, and a database error shows its box;
        // neither case reloads.
        if (!remove()) {
            core::ShowInfo(texts::InUse);
            return;
        }
    } catch (const db::DbError &e) {
        showDbError(e);
        return;
    }
    // The view row is read before reload and clamped afterwards: deleting the last of five rows at
    // row 4 leaves four rows and selects row 3.
    const int row = grid.view()->currentIndex().row();
    reload();
    if (grid.shownRowCount() > 0)
        grid.setCurrentSourceRow(grid.sourceRow(qMin(row, grid.shownRowCount() - 1)));
}

void previewShownRows(db::Connection &conn, ui::DataGrid &grid, const QString &formKey,
                      QWidget *parent)
{
    if (grid.shownRowCount() == 0)
        return;
    core::SharedState &s = core::shared();
    s.PrintFormKey = formKey;
    // Plain lists print with no variables.
    s.PrintVarCount = 0;
    ui::Tprintform print(conn, parent);
    print.setGrid(&grid);
    print.exec();
}

} // namespace masterdata::forms
