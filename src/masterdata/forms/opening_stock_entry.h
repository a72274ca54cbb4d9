#pragma once

#include "masterdata/opening_stock.h"

#include <QDialog>

#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;

namespace db {
class Connection;
}

namespace masterdata::forms {

class NumberBox;

// Tqcsp1 "期初数据修改": the opening quantity of goods costed by moving average in one
// warehouse, and the goods' opening cost price. 确定 writes both in one transaction and
// closes; a refused check or a question answered No leaves the dialog open as typed, as
// does a failed write (rolled back without a message). 取消 closes without writing.
class Tqcsp1 : public QDialog
{
    Q_OBJECT

public:
    Tqcsp1(db::Connection &conn, const QString &ckbm, const QString &warehouseCaption,
           const QString &spbm, const QString &goodsName, QWidget *parent = nullptr);

    NumberBox *quantityBox() const { return m_quantity; }
    NumberBox *priceBox() const { return m_price; }
    QLineEdit *amountBox() const { return m_amount; }
    QPushButton *okButton() const { return m_ok; }
    QPushButton *cancelButton() const { return m_cancel; }
    // What the list's row shows after a save; nothing when nothing was written.
    std::optional<OpeningStockStore::ShownRow> saved() const { return m_saved; }

public Q_SLOTS:
    void confirm();
    // Leaving with a quantity or price typed and not saved asks first (core::MayLeave).
    void reject() override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void updateAmount();

    db::Connection &m_conn;
    QString m_ckbm;
    QString m_spbm;
    OpeningStockStore::AverageStart m_start;
    std::optional<OpeningStockStore::ShownRow> m_saved;
    NumberBox *m_quantity;
    NumberBox *m_price;
    QLineEdit *m_amount;
    QPushButton *m_ok;
    QPushButton *m_cancel;
};

} // namespace masterdata::forms
