/*
 * Shows the operators in a one-column table that mirrors m_operators and drives adding, renaming,
 * deleting, password removal and the rights window for the selected row. Each change goes through
 * the operator functions on the held connection, passing the data module's rights. A database
 * error is shown in a box, and then reload rereads the list and selects the same operator by id.
 * Row 0 is treated as the administrator: edit, delete and clear-password refuse it with a message.
 * The list is reread each time the program shows the dialog.
 */
#include "system/forms/operator_list_window.h"

#include "core/data_module.h"
#include "system/forms/operator_edit_dialog.h"
#include "system/forms/rights_window.h"
#include "core/message_boxes.h"
#include "core/prompt_port.h"
#include "core/shared_state.h"
#include "core/window_registry.h"
#include "db/db_error.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QShowEvent>
#include <QTableWidget>
#include <QVBoxLayout>

namespace core::forms {

namespace {

// Every database error of this window is reported the same way: an error box under the program
// title with the error's own message.
void showError(const db::DbError &e)
{
    prompts().message(programTitle(), e.message(), PromptPort::Icon::Error);
}

// The yes/no box of the operator list, captioned "确认信息".
bool askYesNo(const QString &text)
{
    return prompts().ask(QStringLiteral("确认信息"), text, PromptPort::Default::Yes);
}

} // namespace

// The window stays above others. The table is read-only with single-row selection, so currentRow
// names at most one operator. The design button is created hidden, so designClicked runs only when
// something shows or clicks it.
Tczyxx::Tczyxx(db::Connection &conn, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint)
    , m_conn(conn)
    , m_list(new QTableWidget(0, 1, this))
    , m_design(new QPushButton(QStringLiteral("设计权限项目"), this))
    , m_add(new QPushButton(QStringLiteral("增加"), this))
    , m_edit(new QPushButton(QStringLiteral("修改"), this))
    , m_rights(new QPushButton(QStringLiteral("设置权限"), this))
    , m_delete(new QPushButton(QStringLiteral("删除"), this))
    , m_clearPassword(new QPushButton(QStringLiteral("取消密码"), this))
    , m_return(new QPushButton(QStringLiteral("返回"), this))
{
    setObjectName(QStringLiteral("Tczyxx"));
    setWindowTitle(QStringLiteral("选择操作员"));
    resize(360, 360);
    m_list->setHorizontalHeaderLabels({QStringLiteral("操作员姓名")});
    m_list->horizontalHeader()->setStretchLastSection(true);
    m_list->verticalHeader()->hide();
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_design->setVisible(false);

    auto *buttons = new QVBoxLayout;
    // The buttons stack top to bottom in this order, and the stretch below them keeps them at the
    // top of the column.
    for (QPushButton *b : {m_design, m_add, m_edit, m_rights, m_delete, m_clearPassword, m_return})
        buttons->addWidget(b);
    buttons->addStretch();
    auto *layout = new QHBoxLayout(this);
    layout->addWidget(m_list, 1);
    layout->addLayout(buttons);

    connect(m_add, &QPushButton::clicked, this, &Tczyxx::addClicked);
    connect(m_edit, &QPushButton::clicked, this, &Tczyxx::editClicked);
    connect(m_delete, &QPushButton::clicked, this, &Tczyxx::deleteClicked);
    connect(m_clearPassword, &QPushButton::clicked, this, &Tczyxx::clearPasswordClicked);
    connect(m_rights, &QPushButton::clicked, this, &Tczyxx::rightsClicked);
    connect(m_design, &QPushButton::clicked, this, &Tczyxx::designClicked);
    // "返回" accepts rather than rejects because every button has already written its change.
    // Nothing is left to save.
    connect(m_return, &QPushButton::clicked, this, &QDialog::accept);
}

void Tczyxx::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Only a show caused by the program (show or exec) rereads the list. A spontaneous one from
    // the window system, such as restoring from minimised, keeps the table as it is.
    if (!event->spontaneous())
        reload();
}

void Tczyxx::reload()
{
    // The current operator's id is taken before m_operators is replaced, so the same operator is
    // found again even if its row moved. For example, with ids [1,5,7] and row 2 current, keep is
    // 7; after 5 is deleted the list is [1,7] and selectId(7) picks row 1. With no selection keep
    // is 0.
    const int keep = currentRow() >= 0 ? m_operators[currentRow()].id : 0;
    try {
        ensureAdministrator(m_conn);
        m_operators = listOperators(m_conn);
    } catch (const db::DbError &e) {
        showError(e);
    }
    // setRowCount grows or trims the table to the list, and every row's item is then replaced, so
    // no stale name survives.
    m_list->setRowCount(m_operators.size());
    for (int r = 0; r < m_operators.size(); ++r)
        m_list->setItem(r, 0, new QTableWidgetItem(m_operators[r].name));
    selectId(keep);
}

void Tczyxx::selectId(int id)
{
    for (int r = 0; r < m_operators.size(); ++r) {
        if (m_operators[r].id == id) {
            m_list->setCurrentCell(r, 0);
            return;
        }
    }
    // When the id is gone (deleted, or keep was 0) the first row is selected instead; an empty
    // list leaves nothing selected.
    if (!m_operators.isEmpty())
        m_list->setCurrentCell(0, 0);
}

int Tczyxx::currentRow() const
{
    const int row = m_list->currentRow();
    // A table row without a matching entry in m_operators gives -1, so each button handler returns
    // early instead of indexing past the vector.
    return row >= 0 && row < m_operators.size() ? row : -1;
}

void Tczyxx::addClicked()
{
    try {
        // The limit is checked before the dialog opens, so at MaxOperators or more no dialog
        // appears. A failing count also stops the add.
        if (operatorCount(m_conn) >= MaxOperators) {
            ShowInfo(QStringLiteral("项目最多10000000个。  "));
            return;
        }
    } catch (const db::DbError &e) {
        showError(e);
        return;
    }
    // The shared OpenMode is set to the same mode that is passed to the dialog, 1 for adding.
    shared().OpenMode = 1;
    Tczyxx1 dialog(1, QString(), this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // id stays 0 when addOperator throws. reload still runs so the table shows what the database
    // holds, and the new operator is selected only when a positive id came back.
    int id = 0;
    try {
        id = addOperator(m_conn, dialog.name(), dialog.password(), dm1().rights());
    } catch (const db::DbError &e) {
        showError(e);
    }
    reload();
    if (id > 0)
        selectId(id);
}

void Tczyxx::editClicked()
{
    const int row = currentRow();
    if (row < 0)
        return;
    // Row 0 is the administrator, who is refused here before any dialog opens.
    if (row == 0) {
        ShowInfo(AdministratorNotChanged);
        return;
    }
    shared().OpenMode = 2;
    // The row index taken before the modal dialog is used again afterwards to find the id that is
    // renamed.
    Tczyxx1 dialog(2, m_operators[row].name, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    try {
        renameOperator(m_conn, m_operators[row].id, dialog.name(), dm1().rights());
    } catch (const db::DbError &e) {
        showError(e);
    }
    reload();
}

void Tczyxx::deleteClicked()
{
    const int row = currentRow();
    if (row < 0)
        return;
    if (row == 0) {
        ShowInfo(AdministratorNotDeleted);
        return;
    }
    // The question defaults to yes; answering no leaves the database and the list untouched.
    if (!askYesNo(QStringLiteral("确实要删除吗?")))
        return;
    try {
        deleteOperator(m_conn, m_operators[row].id, dm1().rights());
    } catch (const db::DbError &e) {
        showError(e);
    }
    reload();
}

void Tczyxx::clearPasswordClicked()
{
    const int row = currentRow();
    if (row < 0)
        return;
    if (row == 0) {
        ShowInfo(AdministratorPasswordKept);
        return;
    }
    if (!askYesNo(QStringLiteral("确实要取消吗?")))
        return;
    try {
        clearOperatorPassword(m_conn, m_operators[row].id, dm1().rights());
    } catch (const db::DbError &e) {
        showError(e);
    }
    reload();
}

void Tczyxx::rightsClicked()
{
    const int row = currentRow();
    if (row < 0)
        return;
    try {
        // The rights window saves on its own and the operator names do not change, so no reload
        // follows. A database error from opening it is caught here.
        EditOperatorRights(m_operators[row].id, m_operators[row].name, this);
    } catch (const db::DbError &e) {
        showError(e);
    }
}

void Tczyxx::designClicked()
{
    try {
        // The rights window takes the data module's connection, not m_conn, and opens in design
        // mode to edit the tree of rights items.
        TfrmGreatPromiseSet window(this);
        window.OpenDesignMode();
        window.exec();
    } catch (const db::DbError &e) {
        showError(e);
    }
}

} // namespace core::forms

// The registered window runs modally on the main data module's connection.
JXC_REGISTER_WINDOW(Tczyxx, [] {
    core::forms::Tczyxx window(core::dm1().connection());
    window.exec();
})
