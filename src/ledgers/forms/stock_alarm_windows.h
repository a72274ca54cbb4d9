#pragma once

#include "ledgers/forms/query_window.h"

class QSpinBox;

namespace ledgers::forms {

class CodeChooser;

// Tkcbj: the goods above their upper stock limit (Param1 "sxbj", "库存上限报警") or below
// their lower one (any other, "库存下限报警"), with the difference to adjust. Enter and a
// double click show the goods (商品详情).
class Tkcbj : public QueryWindow
{
    Q_OBJECT

public:
    explicit Tkcbj(db::Connection &conn, QWidget *parent = nullptr);

    QString mode() const { return m_mode; }

protected:
    void takeParameters() override;
    void loadRows() override;
    void activateRow() override;
    QList<QPair<QString, QString>> printVariables() const override;

private:
    QString m_mode;
};

// Tbqzcx "保质期查询": the batches in stock that expire on or before the business date plus
// the days chosen (kept while the program runs), in one warehouse or in all. 批次明细 asks
// for a period and shows the batch's stock ledger (Tkcmxz in batch mode).
class Tbqzcx : public QueryWindow
{
    Q_OBJECT

public:
    explicit Tbqzcx(db::Connection &conn, QWidget *parent = nullptr);

    CodeChooser *warehouseChooser() const { return m_warehouse; }
    QSpinBox *daysBox() const { return m_days; }
    void showBatchLedger();
    // Forgets the days kept for the run (tests).
    static void forgetKeptDays();

protected:
    void takeParameters() override;
    void loadRows() override;
    void activateRow() override;
    // The period dialog of 批次明细; tests replace it.
    virtual bool askPeriod();
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    CodeChooser *m_warehouse;
    QSpinBox *m_days;
};

} // namespace ledgers::forms
