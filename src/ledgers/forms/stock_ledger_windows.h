#pragma once

#include "ledgers/forms/query_window.h"
#include "ledgers/stock_ledger.h"
#include "ledgers/stock_lists.h"

class QLabel;

namespace ledgers::forms {

// Tkcmxz "库存商品明细账": the stock movements of one goods item (Param3) in one warehouse
// (Param4) or in all, or of one batch of it (Param5 the batch number, "@@@@@@" for the goods
// item; Param6 its production date, ResultFloat its unit cost, ResultFloat2 its quantity),
// from the period start (Param1) to its end (Param2), with the running stock.
class Tkcmxz : public QueryWindow
{
    Q_OBJECT

public:
    // The batch number that asks for the goods-item ledger.
    static inline const QString NoBatch = QStringLiteral("@@@@@@");

    explicit Tkcmxz(db::Connection &conn, QWidget *parent = nullptr);

    const StockLedger &ledger() const { return m_ledger; }
    const StockLedgerScope &scope() const { return m_scope; }
    QLabel *subjectLabel() const { return m_subject; }   // Label1
    QLabel *openingLabel() const { return m_opening; }   // Label5

protected:
    void takeParameters() override;
    void loadRows() override;
    void recompute() override;
    QString printKey() const override;
    QList<QPair<QString, QString>> printVariables() const override;
    OpeningLine openingLine() const override;

private:
    void showRunning();

    StockLedgerScope m_scope;
    StockLedger m_ledger;
    QLabel *m_subject;
    QLabel *m_opening;
};

// Tpczk "库存商品盘点表": the count sheet of the goods the stock list (Tqcsp, current stock)
// shows: one row per goods item costed by moving average or without stock to two
// decimals, one row per batch with stock for the others, in the list's warehouse or in all.
// It takes the list's rows, warehouse and current row through Tqcsp::active() and leaves
// the list on the row it was on.
class Tpczk : public QueryWindow
{
    Q_OBJECT

public:
    static constexpr int Layout = 281;

    explicit Tpczk(db::Connection &conn, QWidget *parent = nullptr);

    QLabel *warehouseLabel() const { return m_warehouse; }  // Label1

protected:
    void loadRows() override;
    QList<QPair<QString, QString>> printVariables() const override;

private:
    QLabel *m_warehouse;
};

} // namespace ledgers::forms
