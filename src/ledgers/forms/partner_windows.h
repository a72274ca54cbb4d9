#pragma once

#include "ledgers/forms/query_window.h"
#include "ledgers/partner_ledger.h"

class QComboBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QRadioButton;

namespace ledgers::forms {

// 往来明细 / 往来对帐 of the partner windows, once the period dialog (Txzrq1) was accepted:
// hands its period and side, the partner and the kind ("mx"/"dz") to Tysyfmxz and opens it.
void openPartnerLedger(const QString &partner, const QString &kind);
// The period dialog of 往来明细 (Txzrq1); true when accepted.
bool askPartnerLedgerPeriod(QWidget *parent);
// The radio buttons 全部 / 金额为0 / 金额不为0 of the partner lists, placed first in `bar`,
// 全部 checked; `chosen` gets the index of the one the operator checks.
QList<QRadioButton *> addAmountRadios(QWidget *parent, QHBoxLayout *bar,
                                      std::function<void(int)> chosen);

// Tysyf "应收应付": every active partner with its receivable or payable netted to one side;
// 全部 / 金额为0 / 金额不为0 select rows (金额不为0 at every showing, kept over reloads).
// 往来明细 and 往来对帐 ask for a period and side (Txzrq1) and show the partner's ledger
// (Tysyfmxz) as a running ledger or as a reconciliation statement.
class Tysyf : public QueryWindow
{
    Q_OBJECT

public:
    explicit Tysyf(db::Connection &conn, QWidget *parent = nullptr);

    QRadioButton *amountFilter(int index) const { return m_radios.at(index); }
    // 往来明细 ("mx") or 往来对帐 ("dz") on the current row.
    void showLedger(const QString &kind);

protected:
    void loadRows() override;
    void showEvent(QShowEvent *event) override;
    // A double click does nothing here; Enter neither.
    void activateRow() override {}
    // The period dialog; tests replace it. True when accepted.
    virtual bool askPeriod();

private:
    QList<QRadioButton *> m_radios;
};

// Tysyfmxz "应收应付明细": one partner's (Param3) documents from the period start (Param1)
// to its end (Param2), seen from side Param4 ("ys"/"yf"), as the running ledger (Param5 "mx")
// or the reconciliation statement ("dz"). In the statement Space ticks 对帐标志 of the current
// row, F2 or a digit opens 开票金额 for typing, the drop-down selects ticked or unticked rows
// and 保存退出 writes the changes; Esc or the close box with changes not yet written asks
// whether to write them (是), leave them (否) or stay (取消).
class Tysyfmxz : public QueryWindow
{
    Q_OBJECT

public:
    explicit Tysyfmxz(db::Connection &conn, QWidget *parent = nullptr);

    const PartnerLedger &ledger() const { return m_ledger; }
    QLabel *nameLabel() const { return m_name; }
    QLabel *openingLabel() const { return m_opening; }
    QComboBox *reconciledFilter() const { return m_filter; }
    // The 开票金额 editor of the current row while open (nullptr otherwise).
    QLineEdit *invoiceEditor() const;
    QPushButton *closeButton() const { return m_close; }

    // Ticks or unticks 对帐标志 of the current row.
    void toggleReconciled();
    // Opens 开票金额 of the current row for typing, starting with `text` (empty: the
    // amount it holds).
    void editInvoiced(const QString &text = {});

protected:
    void takeParameters() override;
    void loadRows() override;
    void recompute() override;
    QList<QPair<QString, QString>> printVariables() const override;
    OpeningLine openingLine() const override;
    QString printKey() const override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    // The statement's ticks and invoiced amounts not yet written.
    bool takeUnsavedEdits() override;
    void saveEditsAndClose() override { saveAndClose(); }

private:
    void showRunning();
    void filterChanged(int index);
    void toggleRow(int sourceRow);
    bool takeReconciled(int row, bool reconciled);
    bool takeInvoiced(int row, const QString &text);
    // Ends the typing in 开票金额 as leaving the cell does: what was typed is taken. A text
    // that is no amount is told at once and stays in the editor, selected; false then.
    bool commitEditor();
    void tellNotAnAmount();
    void activateRow() override;
    void saveAndClose();
    bool statement() const { return m_ledger.kind() == StatementKind::Reconciliation; }

    QString m_partner;
    BalanceSide m_side = BalanceSide::Receivable;
    StatementKind m_kind = StatementKind::Detail;
    PartnerLedger m_ledger;
    QLabel *m_name;
    QLabel *m_opening;
    QComboBox *m_filter;
    QPushButton *m_close = nullptr;
    bool m_refused = false;  // a refused 开票金额 is being mended
};

} // namespace ledgers::forms
