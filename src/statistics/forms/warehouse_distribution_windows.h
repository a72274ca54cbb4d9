#pragma once

#include "ledgers/forms/query_window.h"
#include "statistics/stock_statistics.h"

#include <QDate>

class QCheckBox;

namespace ui {
class DataGrid;
struct ReportDocument;
}

namespace statistics::forms {

// The grid as it is shown (its shown columns and rows, the footer sums as the total line),
// laid out as a report fitted to the page width: the page number centred above, `title`
// bold and centred before the rows, "打印日期：" with `printDate` after them.
ui::ReportDocument gridReport(const ui::DataGrid &grid, const QString &title,
                              const QDate &printDate);

// The goods against the warehouses, one column per warehouse made at every run: today's
// stock (Tspckfb) or the period's net sales with consignment settlements (Tspxsckfb).
class WarehouseDistributionWindow : public ledgers::forms::QueryWindow
{
    Q_OBJECT

public:
    QCheckBox *nonZeroBox() const { return m_nonZero; }
    // 表格预览: the shown grid through the report engine.
    void gridPreview();

protected:
    WarehouseDistributionWindow(db::Connection &conn, ledgers::forms::QueryConfig config,
                                QString reportTitle, int columnWidth, QWidget *parent);

    // Shows the rows of `d` with a column per warehouse, and 只显示不为0 checked.
    void showDistribution(WarehouseDistribution d);
    void activateRow() override;
    // What shows the report; tests replace it.
    virtual void runGridPreview(const ui::ReportDocument &doc);

private:
    void nonZeroToggled(bool on);

    QCheckBox *m_nonZero = nullptr;
    QString m_reportTitle;
    int m_columnWidth;
};

// 商品各仓库分布: today's stock of every active goods in each warehouse.
class Tspckfb : public WarehouseDistributionWindow
{
    Q_OBJECT

public:
    explicit Tspckfb(db::Connection &conn, QWidget *parent = nullptr);

protected:
    void loadRows() override;
};

// 商品销售分布: the period's net sales of every active goods in each warehouse, consignment
// settlements in 委托代销; 明细 lists the sales lines behind a row.
class Tspxsckfb : public WarehouseDistributionWindow
{
    Q_OBJECT

public:
    explicit Tspxsckfb(db::Connection &conn, QWidget *parent = nullptr);

protected:
    void loadRows() override;

private:
    void showSalesLines();
};

} // namespace statistics::forms
