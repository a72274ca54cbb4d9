#pragma once

#include "statistics/forms/goods_statistics_window.h"

namespace statistics::forms {

// Txszktj "销售折扣统计": sales of the period (Param1, Param2) per active goods item with the
// amount before discount, the discount, the amount after it, tax, the tax-inclusive amount,
// cost and gross profit, limited by the codes handed (Param3 … Param7). Every showing uses
// what it is handed; goods without sales are listed until "只显示数量不为0" is ticked.
class Txszktj : public GoodsStatisticsWindow
{
    Q_OBJECT

public:
    explicit Txszktj(db::Connection &conn, QWidget *parent = nullptr);

protected:
    void takeParameters() override;
    void loadRows() override;
    QList<QPair<QString, QString>> printVariables() const override;
};

// Tlyxstj "全年销售统计": per active goods item the net quantity and amount sold in each
// month of the year of the start handed (Param1) and in the whole year.
class Tlyxstj : public GoodsStatisticsWindow
{
    Q_OBJECT

public:
    explicit Tlyxstj(db::Connection &conn, QWidget *parent = nullptr);

    int year() const { return m_year; }

protected:
    void takeParameters() override;
    void takePeriodResults(const ui::Txzrq &dialog) override;
    void loadRows() override;
    QList<QPair<QString, QString>> printVariables() const override;

private:
    // The whole year of the period's start becomes the period.
    void takeYear();

    int m_year = 0;
};

} // namespace statistics::forms
