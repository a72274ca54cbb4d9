/*
 * Lists the settlements recorded against one document and opens any of them. showEvent reads
 * Param1 to choose payments (fkd) or receipts (skd) and OpenId for the document, loads the rows
 * joined with their prindx headers, and pads the list with blank rows. A double-click or Enter
 * passes the current row to openRow. openRow sets OpenMode and OpenId in the shared state and
 * opens the matching settlement window.
 */
#include "documents/forms/settlement_history_window.h"

#include "core/shared_state.h"
#include "core/window_registry.h"
#include "documents/forms/document_formats.h"
#include "documents/forms/settlement_window.h"
#include "masterdata/forms/form_support.h"
#include "ui/data_grid.h"
#include "ui/grid_model.h"
#include "ui/keyboard_flow.h"

#include <QKeyEvent>
#include <QPushButton>
#include <QVBoxLayout>

namespace documents::forms {

Tfkgc::Tfkgc(db::Connection &conn, QWidget *parent)
    : QDialog(parent)
    , m_conn(conn)
    , m_grid(new ui::DataGrid(this))
{
    m_grid->setCaptions({{QStringLiteral("rq"), QStringLiteral("日期")},
                         {QStringLiteral("djbh"), QStringLiteral("单据号")},
                         {QStringLiteral("zy"), QStringLiteral("摘要")},
                         {QStringLiteral("sfje"), QStringLiteral("总金额")},
                         {QStringLiteral("jsje"), QStringLiteral("结算金额")}});
    m_grid->setDisplayFormat(QStringLiteral("sfje"), amountFormat());
    m_grid->setDisplayFormat(QStringLiteral("jsje"), amountFormat());
    // id is loaded for openRow but kept out of sight; djlx is hidden as well.
    m_grid->setColumnVisible(QStringLiteral("id"), false);
    m_grid->setColumnVisible(QStringLiteral("djlx"), false);
    m_grid->setColumnWidth(QStringLiteral("djbh"), 150);
    m_grid->setColumnWidth(QStringLiteral("zy"), 200);
    m_grid->setFooter(QStringLiteral("rq"), ui::DataGrid::Footer::Text, QStringLiteral("合计"));
    // Only the settled amounts are totalled, since the document totals in sfje repeat on each line
    // of one settlement.
    m_grid->setFooter(QStringLiteral("jsje"), ui::DataGrid::Footer::Sum);
    m_grid->view()->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->view()->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->view()->installEventFilter(this);
    connect(m_grid->view(), &QAbstractItemView::doubleClicked, this,
            [this] { openRow(m_grid->currentSourceRow()); });

    auto *exit = new QPushButton(QStringLiteral("退出(&Q)"), this);
    exit->setAutoDefault(false);
    connect(exit, &QPushButton::clicked, this, &QDialog::reject);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(exit);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_grid, 1);
    layout->addLayout(buttons);
    resize(680, 380);
}

void Tfkgc::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    const core::SharedState &s = core::shared();
    // Only the exact text "1" means payments; any other value, "2" included, lists receipts.
    m_payments = s.Param1 == QLatin1String("1");
    setWindowTitle(m_payments ? QStringLiteral("付款过程") : QStringLiteral("收款过程"));
    // One row per settlement line (a.hh) whose djid is the opened document, grouped by settlement
    // id.
    m_grid->load(m_conn,
                 QStringLiteral("SELECT a.id, b.rq, b.djbh, b.zy, b.sfje, a.jsje, b.djlx "
                                "FROM %1 a JOIN prindx b ON a.id = b.id "
                                "WHERE a.djid = ? ORDER BY b.id, a.hh")
                     .arg(m_payments ? QStringLiteral("fkd") : QStringLiteral("skd")),
                 {s.OpenId});
    // The list is filled up with blank rows (id 0, opening nothing), also when it is empty.
    ui::GridModel *model = m_grid->gridModel();
    const int idColumn = model->columnOf(QStringLiteral("id"));
    // Padding is skipped when the loaded rows have no id column, since a blank row could not be
    // marked as opening nothing.
    if (idColumn >= 0) {
        ui::GridModel::Row blank(model->columnCount());
        blank[idColumn] = qint64(0);
        model->appendRows(std::vector<ui::GridModel::Row>(BlankRows, blank));
    }
    m_grid->view()->setFocus();
}

SettlementWindow *Tfkgc::openRow(int row)
{
    // A negative row, or one past the model, opens nothing.
    if (row < 0 || row >= m_grid->gridModel()->rowCount())
        return nullptr;
    const qint64 id = m_grid->gridModel()->value(row, QStringLiteral("id")).toLongLong();
    // The blank padding rows carry id 0 and open nothing.
    if (id == 0)
        return nullptr;
    core::SharedState &s = core::shared();
    // The settlement window takes what to show from these shared values, so they are set before it
    // is created and shown.
    s.OpenMode = 2;
    s.OpenId = id;
    SettlementWindow *w = m_payments ? static_cast<SettlementWindow *>(new Tfkd(m_conn, this))
                                     : new Tskd(m_conn, this);
    // Shown non-modally and deleted when closed, so several settlements can be open beside the
    // list.
    w->setAttribute(Qt::WA_DeleteOnClose);
    w->show();
    return w;
}

bool Tfkgc::eventFilter(QObject *watched, QEvent *event)
{
    // Enter on the grid opens the current row and is consumed, so it never reaches the dialog's
    // own key handling.
    if (watched == m_grid->view() && event->type() == QEvent::KeyPress
        && ui::isEnterKey(static_cast<QKeyEvent *>(event))) {
        openRow(m_grid->currentSourceRow());
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace documents::forms

JXC_REGISTER_WINDOW(Tfkgc, masterdata::forms::showModal<documents::forms::Tfkgc>)
