/*
 * Lists held invoices in a read-only, single-selection, two-column table, one row per invoice,
 * with the hold number and the sum of its lines' JE. The caller receives the hold number as text
 * from the current row. Double-clicking a row, the OK button and Enter in the table all accept.
 * SelectHoldInvoice returns an empty string on cancel or when no row is current.
 */
#include "pos/forms/held_invoice_picker.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace pos {

TFrm_SelectHoldInvoice::TFrm_SelectHoldInvoice(const QVector<HeldInvoice> &held, QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("选择挂单"));
    DBGridEh1 = new QTableWidget(int(held.size()), 2, this);
    DBGridEh1->setHorizontalHeaderLabels({QStringLiteral("序号"), QStringLiteral("总金额")});
    DBGridEh1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGridEh1->setSelectionMode(QAbstractItemView::SingleSelection);
    DBGridEh1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGridEh1->verticalHeader()->hide();
    DBGridEh1->horizontalHeader()->setStretchLastSection(true);
    for (int i = 0; i < held.size(); ++i) {
        auto *no = new QTableWidgetItem(QString::number(held.at(i).holdNo));
        // The total is the plain sum of the lines' JE, e.g. lines of 3.00 and 2.50 show 5.50.
        Money total = 0;
        for (const PosLine &line : held.at(i).lines)
            total += line.JE;
        auto *je = new QTableWidgetItem(moneyText(total));
        je->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        DBGridEh1->setItem(i, 0, no);
        DBGridEh1->setItem(i, 1, je);
    }
    // With at least one invoice, the first row is made current so Enter picks it without a click;
    // with none, chosenNumber returns an empty string.
    if (!held.isEmpty())
        DBGridEh1->setCurrentCell(0, 0);
    DBGridEh1->installEventFilter(this);

    Button1 = new QPushButton(QStringLiteral("确定(&O)"), this);
    Button2 = new QPushButton(QStringLiteral("取消(&C)"), this);
    Button1->setDefault(true);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(DBGridEh1);
    layout->addLayout(buttons);
    connect(Button1, &QPushButton::clicked, this, &QDialog::accept);
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
    connect(DBGridEh1, &QTableWidget::cellDoubleClicked, this, &QDialog::accept);
    DBGridEh1->setFocus();
}

QString TFrm_SelectHoldInvoice::chosenNumber() const
{
    const int row = DBGridEh1->currentRow();
    // Covers both no current row and a row without an item, so a caller gets an empty string
    // rather than a null dereference.
    if (row < 0 || DBGridEh1->item(row, 0) == nullptr)
        return {};
    return DBGridEh1->item(row, 0)->text();
}

bool TFrm_SelectHoldInvoice::eventFilter(QObject *watched, QEvent *event)
{
    // Enter in the table is taken here and accepts the dialog directly, without depending on how
    // the table itself treats the key; all other events pass on.
    if (watched == DBGridEh1 && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            accept();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

QString SelectHoldInvoice(QWidget *parent, const QVector<HeldInvoice> &held)
{
    TFrm_SelectHoldInvoice picker(held, parent);
    if (picker.exec() != QDialog::Accepted)
        return {};
    return picker.chosenNumber();
}

} // namespace pos
