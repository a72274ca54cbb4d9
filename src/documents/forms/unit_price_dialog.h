#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;

namespace documents::forms {

// Tnew_danjia_frm "单价": turns an old unit price and a discount ratio into a new unit
// price. The caller creates it, shows it modally and, when it was accepted (确定), takes
// the trimmed text of the new-price edit (RzEdit3) as the new price. The edits take only
// digits, the decimal point and backspace, and a box reached from the keyboard has its
// value selected, so typing replaces it. Enter in the old price moves to the discount;
// Enter in the discount or the new price confirms as 确定 does. The new price
// follows the old price times the discount as both edits read after each change, so the
// price shown is the one returned; Enter in the discount edit and 确定 compute it once more
// (a price typed by hand is kept) and name a text that is no number in an error box, which
// keeps the dialog open.
class Tnew_danjia_frm : public QDialog
{
    Q_OBJECT

public:
    explicit Tnew_danjia_frm(QWidget *parent = nullptr);

    QLineEdit *RzEdit1() const { return m_oldPrice; }   // 原单价
    QLineEdit *RzEdit2() const { return m_discount; }   // 折扣
    QLineEdit *RzEdit3() const { return m_newPrice; }   // 现单价
    QPushButton *RzBitBtn1() const { return m_ok; }     // 确定
    // The new price as the caller takes it.
    QString newPrice() const;
    // Starts from `price` instead of 0 (the new price follows it).
    void setOldPrice(const QString &price);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Sets the new price; false (the error box shown when `tell`) when a text is no number.
    bool recompute(bool tell);
    void confirm();

    QLineEdit *m_oldPrice;
    QLineEdit *m_discount;
    QLineEdit *m_newPrice;
    QPushButton *m_ok;
    bool m_priceTyped = false;  // the new price was typed by hand after the last computing
};

} // namespace documents::forms
