#pragma once

#include "ledgers/document_filter.h"
#include "ledgers/forms/query_window.h"
#include "ledgers/statistics_table.h"
#include "masterdata/goods_filter.h"

#include <functional>

class QCheckBox;
class QLabel;

namespace statistics::forms {

// What the statistics windows over the list of active goods share: the filter codes of the
// showing and the label naming them, a zero filter box, 过滤 through the goods filter
// (taking the zero filter's place, forgotten at every showing, 期间 included), 商品详情 on
// the row (button, double click and Enter unless the window says otherwise), and no sort
// by a title click.
class GoodsStatisticsWindow : public ledgers::forms::QueryWindow
{
    Q_OBJECT

public:
    GoodsStatisticsWindow(db::Connection &conn, ledgers::forms::QueryConfig config,
                          const QString &zeroBoxText, QWidget *parent = nullptr);

    QCheckBox *nonZeroBox() const { return m_nonZero; }
    QLabel *filterLabel() const { return m_label; }
    const ledgers::DocumentFilter &filter() const { return m_filter; }

protected:
    using RowTest = std::function<bool(const ui::GridModel &model, int row)>;

    // The dialog's partner, goods, warehouse, handler and department become the filter.
    void takePeriodResults(const ui::Txzrq &dialog) override;
    bool runGoodsFilter(masterdata::GoodsFilter &filter) override
    {
        return askGoodsFilter(filter);
    }
    void activateRow() override { showGoodsDetail(); }
    // Shows the goods filter dialog; true when it was accepted. Tests replace it.
    virtual bool askGoodsFilter(masterdata::GoodsFilter &filter)
    {
        return QueryWindow::runGoodsFilter(filter);
    }

    // What a row must pass while the zero box is ticked.
    void setNonZeroTest(RowTest test) { m_nonZeroTest = std::move(test); }
    // Ends a showing (also one of 期间): shows the rows, names the filter codes in the
    // label in `labelOrder` (letters g, p, w, h, d as filterLabelText) and ticks the zero
    // box or not.
    void showRows(ledgers::StatisticsTable table, const QString &labelOrder, bool nonZero);

    ledgers::DocumentFilter m_filter;

private:
    void applyOwnFilters();

    QCheckBox *m_nonZero = nullptr;
    QLabel *m_label = nullptr;
    RowTest m_nonZeroTest;
};

} // namespace statistics::forms
