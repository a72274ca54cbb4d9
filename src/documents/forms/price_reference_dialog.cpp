/*
 * Shows one goods item's three preset sale prices and its retail price in a read-only two-column
 * grid, and hands the chosen price back through the shared state. showEvent takes the goods code
 * from Param1 and refills the grid each time the dialog is shown. accept and reject write
 * DialogResult, and ResultFloat on a choice, before closing. The grid's event filter turns Enter
 * into accept, so Enter picks the current row.
 */
#include "documents/forms/price_reference_dialog.h"

#include "core/formats.h"
#include "core/shared_state.h"
#include "db/connection.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace documents::forms {

Tjgck::Tjgck(db::Connection &conn, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
    , m_conn(conn)
    , m_grid(new QTableWidget(0, 2, this))
    , m_ok(new QPushButton(QStringLiteral("确定"), this))
    , m_cancel(new QPushButton(QStringLiteral("取消"), this))
{
    setWindowTitle(QStringLiteral("价格参考"));
    m_grid->setHorizontalHeaderLabels({QStringLiteral("价格类别"), QStringLiteral("价格")});
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->horizontalHeader()->setStretchLastSection(true);
    m_grid->installEventFilter(this);
    connect(m_grid, &QTableWidget::cellDoubleClicked, this, [this] { accept(); });

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_grid);
    layout->addLayout(buttons);
    // Neither button becomes the default, so Enter in the grid is left to the event filter's
    // accept rather than pressing a button.
    m_ok->setAutoDefault(false);
    m_cancel->setAutoDefault(false);
    connect(m_ok, &QPushButton::clicked, this, &Tjgck::accept);
    connect(m_cancel, &QPushButton::clicked, this, &Tjgck::reject);
    resize(320, 220);
}

void Tjgck::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    m_goods = core::shared().Param1;
    select_ini();
}

void Tjgck::select_ini()
{
    // Cleared on every showing, so a reopened dialog never keeps the rows of the previous goods
    // item.
    m_grid->setRowCount(0);
    db::Rows q = m_conn.exec(
        QStringLiteral("SELECT ysj1, ysj2, ysj3, lsj, zxjj FROM spbm WHERE spbm = ?"), {m_goods});
    // An unknown goods code leaves the grid empty; accept then treats 确定 as a cancel.
    if (!q.next())
        return;
    const QStringList names{QStringLiteral("预售价1"), QStringLiteral("预售价2"),
                            QStringLiteral("预售价3"), QStringLiteral("零售价")};
    for (int i = 0; i < names.size(); ++i) {
        // Query column i matches names[i]; a null price converts to 0, which is why an empty price
        // is offered as 0.
        const double price = q.value(i).toDouble();
        auto *name = new QTableWidgetItem(names[i]);
        auto *value = new QTableWidgetItem(core::formatNumber(price, QStringLiteral("0.######")));
        // The unrounded price is kept under UserRole and returned from there, so the display
        // format does not limit the price passed back.
        value->setData(Qt::UserRole, price);
        value->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        m_grid->insertRow(i);
        m_grid->setItem(i, 0, name);
        m_grid->setItem(i, 1, value);
    }
    m_grid->setCurrentCell(0, 0);
    m_grid->setFocus();
}

void Tjgck::accept()
{
    core::SharedState &s = core::shared();
    const int row = m_grid->currentRow();
    // With no row to take, the choice counts as a cancel: DialogResult 0 and a rejected dialog.
    if (m_grid->rowCount() == 0 || row < 0) {
        s.DialogResult = 0;
        QDialog::reject();
        return;
    }
    s.ResultFloat = m_grid->item(row, 1)->data(Qt::UserRole).toDouble();
    s.DialogResult = 1;
    QDialog::accept();
}

void Tjgck::reject()
{
    core::shared().DialogResult = 0;
    QDialog::reject();
}

bool Tjgck::eventFilter(QObject *watched, QEvent *event)
{
    // Only key presses on the grid are handled; both Return and keypad Enter choose the current
    // row, and the event is consumed.
    if (watched == m_grid && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            accept();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace documents::forms
