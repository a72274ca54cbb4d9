#pragma once

#include "masterdata/opening_stock.h"

#include <QDialog>

#include <optional>

class QLineEdit;
class QPushButton;

namespace db {
class Connection;
}

namespace ui {
class DateBox;
}

namespace masterdata::forms {

class NumberBox;

// Tqcsp3 "批次录入": one new opening batch of goods costed by specified batch: opening
// quantity, cost price, batch number (trimmed, at most 15 characters) and production date
// (may stay empty). 确定 writes the batch and the totals it moves in one transaction and
// closes; refusals and questions answered No leave the dialog open as typed.
class Tqcsp3 : public QDialog
{
    Q_OBJECT

public:
    Tqcsp3(db::Connection &conn, const QString &ckbm, const QString &spbm,
           QWidget *parent = nullptr);

    NumberBox *quantityBox() const { return m_quantity; }
    NumberBox *priceBox() const { return m_price; }
    QLineEdit *batchNumberBox() const { return m_ph; }
    ui::DateBox *dateBox() const { return m_date; }
    QPushButton *okButton() const { return m_ok; }
    QPushButton *cancelButton() const { return m_cancel; }
    std::optional<OpeningStockStore::ShownRow> saved() const { return m_saved; }

public Q_SLOTS:
    void confirm();
    // Leaving with a quantity, price, batch number or date typed and not saved asks first
    // (core::MayLeave).
    void reject() override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    db::Connection &m_conn;
    QString m_ckbm;
    QString m_spbm;
    std::optional<OpeningStockStore::ShownRow> m_saved;
    NumberBox *m_quantity;
    NumberBox *m_price;
    QLineEdit *m_ph;
    ui::DateBox *m_date;
    QPushButton *m_ok;
    QPushButton *m_cancel;
};

} // namespace masterdata::forms
