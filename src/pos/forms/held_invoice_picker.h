#pragma once

#include "pos/pos_sale_engine.h"

#include <QDialog>

class QPushButton;
class QTableWidget;

namespace pos {

// "选择挂单": the held invoices by hold number and total, for the cashier to resume one.
class TFrm_SelectHoldInvoice : public QDialog
{
    Q_OBJECT
public:
    explicit TFrm_SelectHoldInvoice(const QVector<HeldInvoice> &held, QWidget *parent = nullptr);

    // The hold number of the current row, empty when there is none.
    QString chosenNumber() const;

    QTableWidget *DBGridEh1;
    QPushButton *Button1;
    QPushButton *Button2;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};

// The hold number the cashier chose, empty when cancelled.
QString SelectHoldInvoice(QWidget *parent, const QVector<HeldInvoice> &held);

} // namespace pos
