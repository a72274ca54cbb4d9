#pragma once

#include "ledgers/document_filter.h"
#include "ledgers/forms/query_window.h"
#include "ledgers/period.h"
#include "statistics/trade_measures.h"

#include <QStringList>

class QCheckBox;
class QLabel;

namespace ledgers {
class StatisticsTable;
}

namespace statistics::forms {

// Opens the drill-down 购销明细 (Tjhxsmx) in `mode` (1 purchases, 2 sales, 3 to 8 one line
// table: see tradeDetailTables) for the documents of `period` that pass `filter`: sets
// OpenMode, Param1 … Param7 and how Param7 counts (filter.departmentWithSubs), then opens
// the window by name.
void openTradeDetail(int mode, const ledgers::Period &period,
                     const ledgers::DocumentFilter &filter);

// The filter codes as the period dialog Txzrq3 hands them (Result3 … Result7), or as an
// opener hands them (Param3 … Param7): partner, goods, warehouse, handler, department.
ledgers::DocumentFilter filterFromTexts(const QString &partner, const QString &goods,
                                        const QString &warehouse, const QString &handler,
                                        const QString &department);
ledgers::DocumentFilter filterFromParameters();

// "商品：…  单位：…" naming the filter's goods, partner, warehouse, handler and department
// as their lookups find them, in `order` (letters g, p, w, h, d); a code that names nothing
// adds nothing, "其它" names itself.
QString filterLabelText(db::Connection &conn, const ledgers::DocumentFilter &filter,
                        const QString &order = QStringLiteral("gpwhd"));

// What the statistics windows by dimension share: the dimension and the filter codes of
// the showing, the label naming them, "只显示数量不为0" over a measure, 过滤 as the goods
// filter (goods) or the code and name filter (the others), and 明细 with Enter and double
// click.
class DimensionStatisticsWindow : public ledgers::forms::QueryWindow
{
    Q_OBJECT

public:
    DimensionStatisticsWindow(db::Connection &conn, ledgers::forms::QueryConfig config,
                              const QString &nonZeroField, QWidget *parent = nullptr);

    QCheckBox *nonZeroBox() const { return m_nonZero; }
    QLabel *filterLabel() const { return m_label; }
    Dimension dimension() const { return m_dimension; }
    const ledgers::DocumentFilter &filter() const { return m_filter; }

    // The drill-down of the current row (明细, Enter, double click).
    virtual void showDetail() = 0;

protected:
    // The dialog's partner, goods, warehouse, handler and department become the filter.
    void takePeriodResults(const ui::Txzrq &dialog) override;
    // 过滤 over the goods (goods dimension) or over the codes and names (the others).
    ledgers::forms::FilterDialogKind filterDialogKind() const override;
    void activateRow() override { showDetail(); }

    // Starts a showing: the zero filter ticked.
    void startShowing();
    // Shows the table's rows, titled for the dimension.
    void showTable(ledgers::StatisticsTable table);
    // The filter with the current row's code in the dimension's slot.
    ledgers::DocumentFilter rowFilter() const;

    Dimension m_dimension = Dimension::None;
    ledgers::DocumentFilter m_filter;

private:
    void applyOwnFilters();

    QString m_nonZeroField;
    QCheckBox *m_nonZero = nullptr;
    QLabel *m_label = nullptr;
};

// Tdwjhtj "进货统计" / "销售统计": purchases (ReportKind 1) or sales (2) per goods, partner,
// warehouse, handler or department (OpenMode 1..5) over the last 30 days at every opening
// (or the period an opener hands on purpose), no filter; 期间 chooses the period and filters.
class Tdwjhtj : public DimensionStatisticsWindow
{
    Q_OBJECT

public:
    explicit Tdwjhtj(db::Connection &conn, QWidget *parent = nullptr);

    TradeKind kind() const { return m_kind; }
    void showDetail() override;

protected:
    void takeParameters() override;
    void loadRows() override;
    QList<QPair<QString, QString>> printVariables() const override;

private:
    TradeKind m_kind = TradeKind::None;
};

// Txsphtj "销售排行统计": the sales measures with cost and gross profit per goods, partner,
// warehouse, handler or department (OpenMode 1..5) over the last 30 days at every opening;
// a title click ranks the rows. Unlike Tdwjhtj it keeps the filters an opener hands it
// (Param3 … Param7) and names them.
class Txsphtj : public DimensionStatisticsWindow
{
    Q_OBJECT

public:
    explicit Txsphtj(db::Connection &conn, QWidget *parent = nullptr);

    void showDetail() override;

protected:
    void takeParameters() override;
    void loadRows() override;
    QList<QPair<QString, QString>> printVariables() const override;
};

// Tjhxsmx "购销明细": the documents behind a statistics row, one per document and line
// table, with the quantities of its selected lines and their average price.
class Tjhxsmx : public ledgers::forms::QueryWindow
{
    Q_OBJECT

public:
    explicit Tjhxsmx(db::Connection &conn, QWidget *parent = nullptr);

    int mode() const { return m_mode; }
    const ledgers::DocumentFilter &filter() const { return m_filter; }
    QLabel *filterLabel() const { return m_label; }

protected:
    void takeParameters() override;
    void loadRows() override;
    QList<QPair<QString, QString>> printVariables() const override;

private:
    int m_mode = 0;
    ledgers::DocumentFilter m_filter;
    QLabel *m_label = nullptr;
};

} // namespace statistics::forms
