#pragma once

#include "pos/pos_money.h"
#include "pos/pos_settings.h"

#include <QDialog>

class QAction;
class QLabel;
class QLineEdit;
class QPushButton;

namespace pos {

// "结账": the amount due, what the customer pays and the change, with small change dropped
// on F10 (or at once when the rules say so). A payment below the amount due is refused: the
// till gives no credit, and the cash account must only rise by money really received.
class TFrm_CheckOut : public QDialog
{
    Q_OBJECT
public:
    TFrm_CheckOut(const PosRole &role, QWidget *parent = nullptr);

    // Shows `due`, the amount paid (`paid`, or the amount due when 0), the quantity and the
    // bill discount factor, and drops small change when it is to be dropped at once.
    void setUp(Money due, Money paid, qint64 quantity, double factor);

    Money amountDue() const { return m_due; }
    Money amountPaid() const { return m_paid; }
    void setAmountPaid(Money paid);
    // Drops small change off the amount due (only while the rules allow it).
    void eraseDibs();

    void accept() override;

    // A return: the till pays the money out, so the dialog says 退款 where it says 收款.
    void setRefund(bool refund);

    QLabel *lblTop;
    QLabel *lblPaid;
    QLabel *lbl_zk;
    QLabel *lbl_slhj;
    QLabel *lbl_bdhj;
    QLineEdit *edt_sk;
    QLabel *lbl_zl;
    QPushButton *Button1;
    QPushButton *Button2;
    QAction *acEraseDibs;

private:
    void paidTyped(const QString &text);
    void showChange();

    PosRole m_role;
    Money m_due = 0;
    Money m_paid = 0;
};

// Shows the checkout for one use; on acceptance `due` and `paid` hold the dialog's amounts.
bool ShowCheckOut(QWidget *parent, const PosRole &role, Money &due, Money &paid,
                  qint64 quantity, double factor, bool refund = false);

} // namespace pos
