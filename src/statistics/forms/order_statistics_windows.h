#pragma once

#include "statistics/forms/trade_statistics_windows.h"

class QLabel;

namespace statistics::forms {

// Tdwjhddtj "采购订单统计" / "销售订单统计": the purchase (ReportKind 1) or sales (2) orders
// dated in the period per goods, partner or handler (OpenMode 1, 2, 4) with the ordered,
// delivered and undelivered quantities, the ordered amount and its average price. Every
// opening starts on the last 30 days without filters; 期间 takes the dialog's partner,
// goods and handler (its warehouse and department do not apply to orders).
class Tdwjhddtj : public DimensionStatisticsWindow
{
    Q_OBJECT

public:
    explicit Tdwjhddtj(db::Connection &conn, QWidget *parent = nullptr);

    TradeKind kind() const { return m_kind; }
    void showDetail() override;

protected:
    void takeParameters() override;
    void takePeriodResults(const ui::Txzrq &dialog) override;
    void loadRows() override;
    QList<QPair<QString, QString>> printVariables() const override;

private:
    TradeKind m_kind = TradeKind::None;
};

// Tjhxsddmx "购销订单明细": the orders behind an order statistics row (OpenMode 1 purchase
// orders, 2 sales orders; Param3 partner, Param4 goods, Param6 handler or "其它"), one row
// per order; 查看单据 opens the order in its entry form (OpenMode 2) without reloading.
class Tjhxsddmx : public ledgers::forms::QueryWindow
{
    Q_OBJECT

public:
    explicit Tjhxsddmx(db::Connection &conn, QWidget *parent = nullptr);

    int mode() const { return m_mode; }
    QLabel *filterLabel() const { return m_label; }
    // Opens the current order in Tjhdd or Txsdd.
    void viewOrder();

protected:
    void takeParameters() override;
    void loadRows() override;
    void activateRow() override { viewOrder(); }
    QList<QPair<QString, QString>> printVariables() const override;

private:
    int m_mode = 0;
    ledgers::DocumentFilter m_filter;
    QLabel *m_label = nullptr;
};

} // namespace statistics::forms
