/*
 * Shows the rows of a flat master in a grid read through m_statement and opens the master's editor
 * for 增加 and 修改. openEditor sets the shared OpenMode before createEditor, which subclasses
 * override, and runs the editor modally. It then reads the rows again and puts the cursor on the
 * editor's saved code, or on the code it opened with. Each show resets the statement to the
 * master's full list, so a statement set by setStatement lasts only until the window is shown
 * again. 删除 goes straight to a FlatMasterStore, and a row the store will not remove is reported as
 * in use.
 */
#include "masterdata/forms/flat_list_window.h"

#include "core/message_boxes.h"
#include "core/shared_state.h"
#include "db/connection.h"
#include "db/db_error.h"
#include "masterdata/forms/flat_editor.h"
#include "masterdata/forms/form_support.h"
#include "masterdata/forms/grid_rows.h"
#include "masterdata/master_texts.h"
#include "ui/data_grid.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QVBoxLayout>

namespace masterdata::forms {

FlatListWindow::FlatListWindow(db::Connection &conn, const FlatMasterDef &def, QWidget *parent)
    : QDialog(parent)
    , m_conn(conn)
    , m_def(def)
    , m_statement{def.listSql, {}}
    , m_grid(new ui::DataGrid(this))
    , m_buttons(new QHBoxLayout)
    , m_add(new QPushButton(QStringLiteral("增加"), this))
    , m_edit(new QPushButton(QStringLiteral("修改"), this))
    , m_delete(new QPushButton(QStringLiteral("删除"), this))
    , m_return(new QPushButton(QStringLiteral("返回"), this))
{
    setWindowTitle(def.listCaption);
    // Single selection: every action works on the current row only.
    m_grid->view()->setSelectionMode(QAbstractItemView::SingleSelection);

    m_buttons->addStretch(1);
    for (QPushButton *b : {m_add, m_edit, m_delete, m_return}) {
        b->setAutoDefault(false);
        m_buttons->addWidget(b);
    }
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_grid, 1);
    layout->addLayout(m_buttons);

    connect(m_add, &QPushButton::clicked, this, &FlatListWindow::addRow);
    connect(m_edit, &QPushButton::clicked, this, &FlatListWindow::editRow);
    connect(m_delete, &QPushButton::clicked, this, &FlatListWindow::deleteRow);
    connect(m_return, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_grid->view(), &QAbstractItemView::doubleClicked, this, &FlatListWindow::editRow);
    // The filter catches Enter on the grid view and turns it into 修改.
    m_grid->view()->installEventFilter(this);
    resize(640, 420);
}

QPushButton *FlatListWindow::addExtraButton(const QString &text)
{
    auto *b = new QPushButton(text, this);
    b->setAutoDefault(false);
    // Index count()-1 is where 返回 sits, the last widget, so extra buttons go in before it in the
    // order they are added.
    m_buttons->insertWidget(m_buttons->count() - 1, b);
    return b;
}

void FlatListWindow::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Drops any earlier query each time the window is shown.
    m_statement = {m_def.listSql, {}};
    reload();
    m_grid->view()->setFocus();
}

bool FlatListWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_grid->view() && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            editRow();
            // Consumed, so the view does not also handle the Enter.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

QString FlatListWindow::currentCode() const
{
    const int row = m_grid->currentSourceRow();
    // A negative row means there is no current row and gives ''.
    return row < 0 ? QString() : m_grid->gridModel()->value(row, m_def.codeColumn).toString();
}

void FlatListWindow::setStatement(const BoundStatement &statement)
{
    m_statement = statement;
    reload();
}

void FlatListWindow::reload(const QString &code)
{
    try {
        loadGridRows(*m_grid, m_conn, m_statement, listColumnsOf(m_def));
    } catch (const db::DbError &e) {
        showDbError(e);
        return;
    }
    // Reached only when the rows were read; after a read error the cursor is not moved.
    locateRow(*m_grid, m_def.codeColumn, code);
}

FlatEditor *FlatListWindow::createEditor(const QString &code)
{
    return new FlatEditor(m_conn, m_def, code, this);
}

void FlatListWindow::openEditor(EditorMode mode, const QString &code)
{
    // Set before createEditor, because the FlatEditor constructor reads OpenMode.
    core::shared().OpenMode = int(mode);
    FlatEditor *editor = createEditor(code);
    editor->exec();
    const QString saved = editor->savedCode();
    // savedCode is taken before the editor is deleted.
    delete editor;
    // For example, open 'A01' for editing and cancel: savedCode is '', so the cursor returns to
    // 'A01'; add and save 'A07', and the cursor goes to 'A07'.
    reload(saved.isEmpty() ? code : saved);
}

void FlatListWindow::addRow()
{
    // An Add editor does not use the code; it serves only to put the cursor back after a cancelled
    // add.
    openEditor(EditorMode::Add, currentCode());
}

void FlatListWindow::editRow()
{
    // Does nothing on an empty grid or on a row without a code.
    if (m_grid->shownRowCount() == 0 || currentCode().isEmpty())
        return;
    openEditor(EditorMode::Edit, currentCode());
}

void FlatListWindow::deleteRow()
{
    const QString code = currentCode();
    if (m_grid->shownRowCount() == 0 || code.isEmpty())
        return;
    if (!core::Confirm(texts::ConfirmDelete))
        return;
    try {
        FlatMasterStore store(m_conn, m_def);
        if (!store.remove(code)) {
            core::ShowInfo(texts::InUse);
            return;
        }
    } catch (const db::DbError &e) {
        showDbError(e);
        return;
    }
    // Position before the reload; afterwards the cursor goes to the same position, or to the last
    // row. For example, with rows 0 to 4, deleting row 4 leaves 4 rows and qMin(4, 3) picks row 3.
    const int row = m_grid->view()->currentIndex().row();
    reload();
    if (m_grid->shownRowCount() > 0)
        m_grid->setCurrentSourceRow(m_grid->sourceRow(qMin(row, m_grid->shownRowCount() - 1)));
}

} // namespace masterdata::forms
