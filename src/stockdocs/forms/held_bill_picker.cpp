/*
 * Lists the operator's held retail bills in a read-only table and passes the chosen bill's id back
 * through the shared state. load reads the bills and adds FillerRows empty rows beneath them. It
 * stores each bill's id under IdRole in every cell of the bill's row; filler rows get 0. currentId
 * reads that id from column 0, so choose and deleteCurrent treat 0 as no bill. DialogResult is set
 * to 0 at construction; only choose on a nonzero id sets it to 1.
 */
#include "stockdocs/forms/held_bill_picker.h"

#include "core/formats.h"
#include "core/shared_state.h"
#include "core/window_registry.h"
#include "db/db_error.h"
#include "masterdata/forms/form_support.h"
#include "stockdocs/retail_held_bills.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace stockdocs::forms {

namespace {

// Empty rows under the held bills, so the list reads as a form; they hold no bill.
constexpr int FillerRows = 14;
// The custom item-data role that carries a held bill's id, kept apart from the display text.
constexpr int IdRole = Qt::UserRole + 1;

} // namespace

Tlsdcgyy::Tlsdcgyy(db::Connection &conn, QWidget *parent)
    : QDialog(parent)
    , m_conn(conn)
{
    setObjectName(QStringLiteral("Tlsdcgyy"));
    setWindowTitle(QStringLiteral("零售挂单引用"));
    // No close box: the picker is left by 确定 or 取消.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);

    m_grid = new QTableWidget(0, 4, this);
    m_grid->setHorizontalHeaderLabels({QStringLiteral("日期"), QStringLiteral("单据号"),
                                       QStringLiteral("摘要"), QStringLiteral("购买单位")});
    // Cells cannot be edited, and one whole row is selected at a time.
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->verticalHeader()->hide();
    m_grid->horizontalHeader()->setStretchLastSection(true);
    m_grid->setColumnWidth(0, 100);
    m_grid->setColumnWidth(1, 160);
    m_grid->setColumnWidth(2, 180);
    // The filter makes Enter in the table choose, as a double-click does.
    m_grid->installEventFilter(this);
    connect(m_grid, &QTableWidget::cellDoubleClicked, this, [this] { choose(); });

    m_ok = new QPushButton(QStringLiteral("确定"), this);
    m_cancel = new QPushButton(QStringLiteral("取消"), this);
    m_delete = new QPushButton(QStringLiteral("删除"), this);
    for (QPushButton *b : {m_ok, m_cancel, m_delete})
        b->setAutoDefault(false);
    connect(m_ok, &QPushButton::clicked, this, &Tlsdcgyy::choose);
    connect(m_cancel, &QPushButton::clicked, this, [this] {
        core::shared().DialogResult = 0;
        reject();
    });
    connect(m_delete, &QPushButton::clicked, this, &Tlsdcgyy::deleteCurrent);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_delete);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_grid, 1);
    layout->addLayout(buttons);
    resize(620, 420);

    // Cleared before anything can happen, so an Escape press, which rejects without touching
    // DialogResult, still leaves 0.
    core::shared().DialogResult = 0;
    load();
}

void Tlsdcgyy::load()
{
    QVector<HeldBillRow> rows;
    try {
        // On a database error the message is shown and rows stays empty, so the table holds only
        // filler rows.
        rows = heldRetailBills(m_conn, core::shared().OperatorName);
    } catch (const db::DbError &e) {
        masterdata::forms::showDbError(e);
    }
    // Example: 3 held bills give 3 + 14 = 17 rows, of which rows 3 to 16 are fillers.
    m_grid->setRowCount(int(rows.size()) + FillerRows);
    for (int r = 0; r < m_grid->rowCount(); ++r) {
        const bool held = r < rows.size();
        const QStringList cells = held ? QStringList{core::formatShortDate(rows[r].rq),
                                                     rows[r].djbh, rows[r].zy, rows[r].dwmc}
                                       : QStringList{QString(), QString(), QString(), QString()};
        for (int c = 0; c < 4; ++c) {
            auto *item = new QTableWidgetItem(cells[c]);
            // Every cell gets the id, but currentId reads only column 0.
            item->setData(IdRole, held ? rows[r].id : qint64(0));
            m_grid->setItem(r, c, item);
        }
    }
    // The first row is current from the start, so Enter right away picks the first bill, or a
    // filler row when there is none.
    m_grid->setCurrentCell(0, 0);
    m_grid->setFocus();
}

qint64 Tlsdcgyy::currentId() const
{
    const int row = m_grid->currentRow();
    // With no current row or no item in column 0, the id is 0.
    if (row < 0 || !m_grid->item(row, 0))
        return 0;
    return m_grid->item(row, 0)->data(IdRole).toLongLong();
}

void Tlsdcgyy::choose()
{
    core::SharedState &s = core::shared();
    const qint64 id = currentId();
    // A nonzero id is accepted with OpenId and DialogResult 1. A filler row gives 0 and closes the
    // picker as 取消 does.
    if (id != 0) {
        s.OpenId = id;
        s.DialogResult = 1;
        accept();
        return;
    }
    s.DialogResult = 0;
    reject();
}

void Tlsdcgyy::deleteCurrent()
{
    const qint64 id = currentId();
    // Filler rows carry id 0 and are skipped.
    if (id == 0)
        return;
    try {
        deleteHeldRetailBill(m_conn, id);
    } catch (const db::DbError &e) {
        masterdata::forms::showDbError(e);
        // When the delete fails, the row stays in the table.
        return;
    }
    // Only the deleted row is removed; the table is not reloaded, and the filler rows stay.
    m_grid->removeRow(m_grid->currentRow());
    m_grid->setFocus();
}

bool Tlsdcgyy::eventFilter(QObject *watched, QEvent *event)
{
    // Enter in the table chooses; other keys and objects go on to QDialog.
    if (watched == m_grid && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            choose();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace stockdocs::forms

// Registers the picker under its class name, shown modally.
JXC_REGISTER_WINDOW(Tlsdcgyy, masterdata::forms::showModal<stockdocs::forms::Tlsdcgyy>)
