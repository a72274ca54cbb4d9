/*
 * Two dialogs for one customer's maintenance expenses: a browser that lists them in a grid with a
 * summed Amount footer, and an entry dialog it opens to add one. The browser loads rows through
 * loadGridRows, using either the customer-and-period statement or the statement for all expenses,
 * and hides the Type column after each load. Clicking a row, or moving to it by keyboard while the
 * grid has focus, stores that row's Type value in m_noted. deleteExpense passes m_noted to the
 * store, and each load clears it. Adding parses the typed amount, writes through
 * MaintenanceExpenseStore and then queries again.
 */
#include "masterdata/forms/maintenance_expense_windows.h"

#include "core/message_boxes.h"
#include "core/prompt_port.h"
#include "db/db_error.h"
#include "masterdata/forms/form_support.h"
#include "masterdata/forms/grid_rows.h"
#include "masterdata/maintenance_expenses.h"
#include "masterdata/master_texts.h"
#include "ui/data_grid.h"
#include "ui/date_box.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace masterdata::forms {

namespace {

// Columns of the expense grid. Type carries the value noteRow keeps for deletion, and load hides
// it once the rows are read.
const QList<GridColumn> &expenseColumns()
{
    using T = GridColumn::Type;
    static const QList<GridColumn> columns{
        {QStringLiteral("dwmc"), QStringLiteral("客户名称"), T::Plain},
        {QStringLiteral("TransDate"), QStringLiteral("日期"), T::Date},
        {QStringLiteral("Amount"), QStringLiteral("金额"), T::Amount},
        {QStringLiteral("Notes"), QStringLiteral("备注"), T::Plain},
        {QStringLiteral("Type"), QStringLiteral("Type"), T::Plain},
    };
    return columns;
}

// An expense has a whole date, and so has each end of the listed period: a box the
// operator empties shows today again.
ui::DateBox *dateEdit(QWidget *parent)
{
    auto *d = new ui::DateBox(parent);
    d->setNeverEmpty([] { return QDate::currentDate(); });
    return d;
}

} // namespace

TfrmAccountCuXiao::TfrmAccountCuXiao(const QString &customerName, QWidget *parent)
    : QDialog(parent)
    , m_title(new QLabel(customerName, this))
    , m_date(dateEdit(this))
    , m_amount(new QLineEdit(this))
    , m_notes(new QPlainTextEdit(this))
    , m_ok(new QPushButton(QStringLiteral("确定"), this))
    , m_cancel(new QPushButton(QStringLiteral("取消"), this))
{
    setWindowTitle(QStringLiteral("客户维护费用"));
    m_title->setAlignment(Qt::AlignCenter);
    m_title->setFrameShape(QFrame::Panel);
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("日期"), m_date);
    form->addRow(QStringLiteral("金额"), m_amount);
    form->addRow(QStringLiteral("备注"), m_notes);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    // Auto-default is off on both buttons, so Enter in a box does not press 确定.
    for (QPushButton *b : {m_ok, m_cancel}) {
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_title);
    layout->addLayout(form);
    layout->addLayout(buttons);
    connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
}

// Each showing starts the date at today. reject compares against today to tell whether the date
// was changed.
void TfrmAccountCuXiao::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    m_date->setValue(QDate::currentDate());
}

void TfrmAccountCuXiao::reject()
{
    // A date other than today, or any amount or note with more than blanks, counts as a change.
    // Blanks alone do not.
    const bool changed = m_date->value() != QDate::currentDate()
                         || !m_amount->text().trimmed().isEmpty()
                         || !m_notes->toPlainText().trimmed().isEmpty();
    // 是 takes the expense as 确定 does; the list writes it.
    if (core::MayLeave(changed, [this] {
            accept();
            return false;
        })) {
        QDialog::reject();
    }
}

TfrmAccountCuXiaoBrowser::TfrmAccountCuXiaoBrowser(db::Connection &conn,
                                                   const QString &customerCode,
                                                   const QString &customerName, QWidget *parent)
    : QDialog(parent)
    , m_conn(conn)
    , m_customerCode(customerCode)
    , m_customerName(customerName)
    , m_customer(new QLabel(QStringLiteral("客户："), this))
    , m_from(dateEdit(this))
    , m_to(dateEdit(this))
    , m_grid(new ui::DataGrid(this))
{
    setWindowTitle(QStringLiteral("客户维护费用列表"));
    m_grid->setFilterRowVisible(false);
    m_grid->view()->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->view()->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->view()->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->view()->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    // The footer sums the Amount column, giving the total shown under the grid.
    m_grid->setFooter(QStringLiteral("Amount"), ui::DataGrid::Footer::Sum);
    m_grid->setFooterVisible(true);
    // A click stores the clicked row's Type in m_noted through noteRow.
    connect(m_grid->view(), &QAbstractItemView::clicked, this,
            [this] { noteRow(m_grid->currentSourceRow()); });
    connect(m_grid->view()->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] {
        // Moving through the rows by keyboard picks a row as a click does.
        if (m_grid->view()->hasFocus())
            noteRow(m_grid->currentSourceRow());
    });

    auto *period = new QHBoxLayout;
    period->addWidget(m_customer);
    period->addStretch(1);
    period->addWidget(new QLabel(QStringLiteral("起始日期"), this));
    period->addWidget(m_from);
    period->addWidget(new QLabel(QStringLiteral("结束日期"), this));
    period->addWidget(m_to);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    // 退出 has no slot, so the loop connects it to accept.
    const QList<QPair<QString, void (TfrmAccountCuXiaoBrowser::*)()>> actions{
        {QStringLiteral("查询"), &TfrmAccountCuXiaoBrowser::query},
        {QStringLiteral("全部"), &TfrmAccountCuXiaoBrowser::queryAll},
        {QStringLiteral("新增"), &TfrmAccountCuXiaoBrowser::addExpense},
        {QStringLiteral("删除"), &TfrmAccountCuXiaoBrowser::deleteExpense},
        {QStringLiteral("退出"), nullptr},
    };
    // Buttons are kept in m_buttons so button() can find them by their text.
    for (const auto &a : actions) {
        auto *b = new QPushButton(a.first, this);
        b->setAutoDefault(false);
        buttons->addWidget(b);
        m_buttons << b;
        if (a.second)
            connect(b, &QPushButton::clicked, this, a.second);
        else
            connect(b, &QPushButton::clicked, this, &QDialog::accept);
    }

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(period);
    layout->addWidget(m_grid, 1);
    layout->addLayout(buttons);
    resize(640, 420);
}

// Matches the exact text. When several buttons share a text, the first in m_buttons wins.
QPushButton *TfrmAccountCuXiaoBrowser::button(const QString &text) const
{
    for (QPushButton *b : m_buttons) {
        if (b->text() == text)
            return b;
    }
    return nullptr;
}

// Each showing resets the period to the 30 days ending today and queries again, so dates typed
// during an earlier showing are not kept. For example, shown on day D, the period runs from D−30
// to D.
void TfrmAccountCuXiaoBrowser::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    m_customer->setText(m_customerName);
    const QDate today = QDate::currentDate();
    m_to->setValue(today);
    m_from->setValue(today.addDays(-30));
    query();
}

// The noted record is cleared first, so a delete after any reload needs a new pick. With all set,
// the statement covers every customer and ignores both dates. Otherwise the customer code and the
// two dates bind it. A database error is shown, and the Type column is hidden either way.
void TfrmAccountCuXiaoBrowser::load(bool all)
{
    m_noted.clear();
    const BoundStatement statement =
        all ? allMaintenanceExpensesStatement()
            : maintenanceExpenseStatement(m_customerCode, m_from->value(), m_to->value());
    try {
        loadGridRows(*m_grid, m_conn, statement, expenseColumns());
    } catch (const db::DbError &e) {
        showDbError(e);
    }
    m_grid->setColumnVisible(QStringLiteral("Type"), false);
}

void TfrmAccountCuXiaoBrowser::query()
{
    load(false);
}

void TfrmAccountCuXiaoBrowser::queryAll()
{
    load(true);
}

void TfrmAccountCuXiaoBrowser::noteRow(int sourceRow)
{
    // A negative source row, meaning no current row, leaves m_noted unchanged.
    if (sourceRow >= 0)
        m_noted = m_grid->gridModel()->value(sourceRow, QStringLiteral("Type")).toString();
}

bool TfrmAccountCuXiaoBrowser::runEntry(TfrmAccountCuXiao &entry)
{
    // Runs the entry modally. Only an accepted result lets addExpense go on.
    return entry.exec() == QDialog::Accepted;
}

// The customer code comes from this browser; the date, notes and amount come from the entry. After
// a write the list is queried with the current period, so an expense dated outside it does not
// show.
void TfrmAccountCuXiaoBrowser::addExpense()
{
    TfrmAccountCuXiao entry(m_customerName, this);
    if (!runEntry(entry))
        return;
    MaintenanceExpense expense;
    expense.custId = m_customerCode;
    expense.transDate = entry.dateBox()->value();
    expense.notes = entry.notesBox()->toPlainText();
    // An amount that is no number stops the addition; nothing is written.
    if (!parseExpenseAmount(entry.amountBox()->text(), &expense.amount)) {
        core::prompts().message(core::programTitle(),
                                QStringLiteral("“%1”不是有效的数值。")
                                    .arg(entry.amountBox()->text()),
                                core::PromptPort::Icon::Error);
        return;
    }
    try {
        MaintenanceExpenseStore(m_conn).add(expense);
    } catch (const db::DbError &e) {
        showDbError(e);
        return;
    }
    query();
}

// Returns without asking when the grid shows no rows. A database error is shown and the list is
// left as it is. Otherwise the list is queried again, which also clears the noted record.
void TfrmAccountCuXiaoBrowser::deleteExpense()
{
    if (m_grid->shownRowCount() == 0)
        return;
    if (!core::Confirm(texts::ConfirmDelete))
        return;
    try {
        // Nothing is deleted before the operator has picked an expense.
        if (!m_noted.isEmpty())
            MaintenanceExpenseStore(m_conn).remove(m_noted);
    } catch (const db::DbError &e) {
        showDbError(e);
        return;
    }
    query();
}

} // namespace masterdata::forms
