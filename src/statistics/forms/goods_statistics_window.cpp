#include "statistics/forms/goods_statistics_window.h"

#include "core/shared_state.h"
#include "statistics/forms/trade_statistics_windows.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>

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
    connect(m_nonZero, &QCheckBox::toggled, this, [this] {
        applyOwnFilters();
        goFirst();
    });
}

void GoodsStatisticsWindow::showRows(const QStringList &fields,
                                     std::vector<ui::GridModel::Row> rows,
                                     const QString &labelOrder, bool nonZero)
{
    m_label->setText(filterLabelText(conn(), m_filter, labelOrder));
    m_goods = {};
    {
        const QSignalBlocker quiet(m_nonZero);
        m_nonZero->setChecked(nonZero);
    }
    setRows(fields, std::move(rows));
    applyOwnFilters();
}

void GoodsStatisticsWindow::applyOwnFilters()
{
    const bool nonZero = m_nonZero->isChecked() && bool(m_nonZeroTest);
    if (!nonZero && m_goods.isEmpty()) {
        setWindowFilter({});
        return;
    }
    const auto naming = config().codeField.compare(QStringLiteral("spbm"), Qt::CaseInsensitive) == 0
                            ? masterdata::GoodsFilter::Naming::Goods
                            : masterdata::GoodsFilter::Naming::Aliased;
    setWindowFilter([this, nonZero, naming](const ui::GridModel &m, int row) {
        if (nonZero && !m_nonZeroTest(m, row))
            return false;
        return m_goods.isEmpty()
               || m_goods.matches([&](const QString &column) { return m.value(row, column); },
                                  naming);
    });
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

bool GoodsStatisticsWindow::runGoodsFilter(masterdata::GoodsFilter &)
{
    // The window keeps the goods filter itself, beside the zero filter, and forgets it at
    // the next showing.
    masterdata::GoodsFilter goods;
    if (askGoodsFilter(goods)) {
        m_goods = goods;
        applyOwnFilters();
        goFirst();
    }
    return false;
}

} // namespace statistics::forms
