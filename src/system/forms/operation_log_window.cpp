/*
 * Shows the operation log in a read-only grid. Each show made by the program clears the filter,
 * rereads the operator names and queries the log. "过滤" and "删除" set OpenMode and open Tsjlog1,
 * which calls back setFilter or reopen. "打印" puts the form key and a zero variable count in shared
 * state, then runs the print form over the rows the grid shows. Database errors are shown and
 * leave the grid as it was.
 */
#include "system/forms/operation_log_window.h"

#include "system/forms/operation_log_filter_dialog.h"
#include "core/data_module.h"
#include "core/prompt_port.h"
#include "core/shared_state.h"
#include "core/window_registry.h"
#include "db/db_error.h"
#include "ui/data_grid.h"
#include "ui/print_form.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

namespace core::forms {

namespace {

void showDbError(const db::DbError &e)
{
    prompts().message(programTitle(), e.message(), PromptPort::Icon::Error);
}

} // namespace

Tsjlog::Tsjlog(db::Connection &conn, QWidget *parent)
    : QDialog(parent)
    , m_conn(conn)
    , m_grid(new ui::DataGrid(this))
    , m_filterButton(new QPushButton(QStringLiteral("过滤"), this))
    , m_deleteButton(new QPushButton(QStringLiteral("删除"), this))
    , m_printButton(new QPushButton(QStringLiteral("打印"), this))
    , m_returnButton(new QPushButton(QStringLiteral("返回"), this))
{
    setObjectName(QStringLiteral("Tsjlog"));
    setWindowTitle(QStringLiteral("上机日志"));
    // The flag keeps the viewer above other windows.
    setWindowFlag(Qt::WindowStaysOnTopHint);
    resize(640, 460);

    m_grid->setCaptions({{QStringLiteral("title"), QStringLiteral("内容")},
                         {QStringLiteral("czy"), QStringLiteral("操作员")},
                         {QStringLiteral("rq"), QStringLiteral("时间")}});
    // The id column is loaded but hidden.
    m_grid->setColumnVisible(QStringLiteral("id"), false);
    m_grid->setColumnWidth(QStringLiteral("title"), 300);
    m_grid->view()->setEditTriggers(QAbstractItemView::NoEditTriggers);

    m_printButton->setDefault(true);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    for (QPushButton *b : {m_filterButton, m_deleteButton, m_printButton, m_returnButton})
        buttons->addWidget(b);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_grid);
    layout->addLayout(buttons);

    connect(m_filterButton, &QPushButton::clicked, this, [this] { runConditionDialog(1); });
    connect(m_deleteButton, &QPushButton::clicked, this, [this] { runConditionDialog(2); });
    connect(m_printButton, &QPushButton::clicked, this, &Tsjlog::printClicked);
    connect(m_returnButton, &QPushButton::clicked, this, &QDialog::reject);
}

void Tsjlog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (event->spontaneous())
        return;
    // Every show starts unfiltered, whatever filter an earlier show left.
    m_filter = {};
    try {
        // If reading the names fails, the previous list is kept and the log is still queried.
        m_operators = operatorNames(m_conn);
    } catch (const db::DbError &e) {
        showDbError(e);
    }
    reopen();
}

void Tsjlog::setFilter(const OperationLogFilter &filter)
{
    m_filter = filter;
    reopen();
}

void Tsjlog::reopen()
{
    try {
        // The grid is loaded only after the query succeeds, so a failure leaves the old rows in
        // place.
        db::Rows q = queryOperationLog(m_conn, m_filter);
        m_grid->load(q);
    } catch (const db::DbError &e) {
        showDbError(e);
    }
}

void Tsjlog::runConditionDialog(int mode)
{
    // OpenMode is how the mode reaches Tsjlog1, which reads it in its showEvent, so it has to be
    // set before exec.
    shared().OpenMode = mode;
    Tsjlog1 dialog(this);
    dialog.exec();
}

void Tsjlog::printClicked()
{
    // The print form finds the layout by this key; the count is reset so it adds no variables.
    shared().PrintFormKey = QStringLiteral("sjlog");
    shared().PrintVarCount = 0;
    runPrintDialog();
}

void Tsjlog::runPrintDialog()
{
    ui::Tprintform print(m_conn, this);
    // The print form is given the rows as the grid shows them.
    print.setDataSet(m_grid->shownModel());
    print.exec();
}

} // namespace core::forms

JXC_REGISTER_WINDOW(Tsjlog, [] {
    // The registered opener builds the viewer on dm1's connection and runs it modally.
    core::forms::Tsjlog window(core::dm1().connection());
    window.exec();
})
