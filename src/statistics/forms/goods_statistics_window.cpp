/*
 * Builds the shared top bar of the goods statistics windows: a filter label and a zero box whose
 * tick installs the subclass's row test as the window filter. A subclass sets its test with
 * setNonZeroTest and calls showRows at the end of each showing; showRows names the filter codes,
 * sets the box without firing its handler and replaces the rows. takePeriodResults copies the
 * period dialog's results 3 to 7 into the parameters before the filter is rebuilt from them.
 */
#include "statistics/forms/goods_statistics_window.h"

#include "core/shared_state.h"
#include "ledgers/forms/statistics_rows.h"
#include "statistics/forms/trade_statistics_windows.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QTableView>

namespace statistics::forms {

GoodsStatisticsWindow::GoodsStatisticsWindow(db::Connection &conn,
                                             ledgers::forms::QueryConfig config,
                                             const QString &zeroBoxText, QWidget *parent)
    : QueryWindow(conn, std::move(config), parent)
{
    m_label = new QLabel(this);
    m_nonZero = new QCheckBox(zeroBoxText, this);
    topBar()->addWidget(m_label, 2);
    topBar()->addWidget(m_nonZero);
    // These lists keep the order of the goods: a title click does not sort them.
    grid()->view()->setSortingEnabled(false);
    connect(m_nonZero, &QCheckBox::toggled, this, [this] {
        applyOwnFilters();
        goFirst();
    });
}

void GoodsStatisticsWindow::showRows(ledgers::StatisticsTable table, const QString &labelOrder,
                                     bool nonZero)
{
    m_label->setText(filterLabelText(conn(), m_filter, labelOrder));
    {
        // Blocked so that setting the box here does not run the toggled handler, which would
        // filter and jump to the first row before the new rows are in place.
        const QSignalBlocker quiet(m_nonZero);
        m_nonZero->setChecked(nonZero);
    }
    setRows(std::make_unique<ledgers::forms::StatisticsRows>(std::move(table)));
    applyOwnFilters();
}

// With the box ticked but no test set, the window falls back to no filter at all.
void GoodsStatisticsWindow::applyOwnFilters()
{
    // The zero box sets the display filter; 过滤 takes its place until the box changes.
    if (m_nonZero->isChecked() && m_nonZeroTest)
        setWindowFilter(m_nonZeroTest);
    else
        setWindowFilter({});
}

void GoodsStatisticsWindow::takePeriodResults(const ui::Txzrq &dialog)
{
    QueryWindow::takePeriodResults(dialog);
    core::SharedState &s = core::shared();
    s.Param3 = s.Result3;
    s.Param4 = s.Result4;
    s.Param5 = s.Result5;
    s.Param6 = s.Result6;
    s.Param7 = s.Result7;
    m_filter = filterFromParameters();
}

} // namespace statistics::forms
