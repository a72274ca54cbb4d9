#pragma once

#include "masterdata/opening_ledgers.h"

#include <QDialog>

#include <optional>

class QLineEdit;
class QPushButton;

namespace db {
class Connection;
}

namespace masterdata::forms {

class NumberBox;

// The entry dialog "期初数据修改" of one partner's opening values of one goods item on a
// per-partner ledger: quantity and unit cost (and on the consignment ledger the
// consignment price), with the amounts as quantity x price. 确定 writes the row and closes;
// a refused check or a question answered No leaves the dialog open as typed; a database
// error shows its box and leaves it open too. 取消 closes without writing.
class LedgerOpeningDialog : public QDialog
{
    Q_OBJECT

public:
    NumberBox *quantityBox() const { return m_quantity; }
    NumberBox *costBox() const { return m_cost; }
    QLineEdit *costAmountBox() const { return m_costAmount; }
    // The consignment price and amount; nullptr on the loan ledgers.
    NumberBox *consignPriceBox() const { return m_consignPrice; }
    QLineEdit *consignAmountBox() const { return m_consignAmount; }
    QPushButton *okButton() const { return m_ok; }
    QPushButton *cancelButton() const { return m_cancel; }
    // The opening values written; nothing when nothing was written.
    std::optional<LedgerOpeningValues> saved() const { return m_saved; }

public Q_SLOTS:
    void confirm();
    // Leaving with values typed and not saved asks first (core::MayLeave).
    void reject() override;

protected:
    LedgerOpeningDialog(db::Connection &conn, OpeningLedger ledger, const QString &dwbm,
                        const QString &spbm, const QString &quantityLabel, QWidget *parent);

    void showEvent(QShowEvent *event) override;

private:
    void updateAmounts();
    LedgerOpeningValues typed() const;

    db::Connection &m_conn;
    LedgerOpeningStore m_store;
    QString m_dwbm;
    QString m_spbm;
    LedgerOpeningStore::EntryStart m_start;
    std::optional<LedgerOpeningValues> m_saved;
    NumberBox *m_quantity;
    NumberBox *m_cost;
    QLineEdit *m_costAmount;
    NumberBox *m_consignPrice = nullptr;
    QLineEdit *m_consignAmount = nullptr;
    QPushButton *m_ok;
    QPushButton *m_cancel;
};

// Twtsp1: opening goods on consignment at a partner.
class Twtsp1 : public LedgerOpeningDialog
{
    Q_OBJECT
public:
    Twtsp1(db::Connection &conn, const QString &dwbm, const QString &spbm,
           QWidget *parent = nullptr)
        : LedgerOpeningDialog(conn, OpeningLedger::Consigned, dwbm, spbm,
                              QStringLiteral("期初数量："), parent)
    {}
};

// Tjcsp1: opening goods lent out to a partner.
class Tjcsp1 : public LedgerOpeningDialog
{
    Q_OBJECT
public:
    Tjcsp1(db::Connection &conn, const QString &dwbm, const QString &spbm,
           QWidget *parent = nullptr)
        : LedgerOpeningDialog(conn, OpeningLedger::LentOut, dwbm, spbm,
                              QStringLiteral("借出数量："), parent)
    {}
};

// Tjrsp1: opening goods borrowed from a partner.
class Tjrsp1 : public LedgerOpeningDialog
{
    Q_OBJECT
public:
    Tjrsp1(db::Connection &conn, const QString &dwbm, const QString &spbm,
           QWidget *parent = nullptr)
        : LedgerOpeningDialog(conn, OpeningLedger::BorrowedIn, dwbm, spbm,
                              QStringLiteral("借入数量："), parent)
    {}
};

} // namespace masterdata::forms
