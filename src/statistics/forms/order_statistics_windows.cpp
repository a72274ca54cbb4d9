/*
 * Two linked query windows for orders. Tdwjhddtj totals the orders of a period by one dimension
 * and trade kind. Tjhxsddmx lists the orders behind one of its rows. The windows pass everything
 * through core::shared(): the list writes OpenMode, the period (Param1, Param2) and the row's
 * partner, goods and handler (Param3, Param4, Param6) before opening the detail by name, and the
 * detail reads them back in takeParameters. From the detail, 查看单据 writes OpenMode 2 and OpenId and
 * opens Tjhdd or Txsdd. In each hand-off the writes must come before core::windows().open.
 */
#include "statistics/forms/order_statistics_windows.h"

#include "core/formats.h"
#include "core/master_lookup.h"
#include "core/shared_state.h"
#include "core/window_registry.h"
#include "masterdata/forms/form_support.h"
#include "statistics/order_statistics.h"

#include <QCheckBox>
#include <QLabel>

namespace statistics::forms {

using ledgers::DocumentFilter;
using ledgers::Period;
using ledgers::forms::QueryConfig;
using Footer = ui::DataGrid::Footer;

namespace {

// The order list's setup: a period picked on first show, the Txzrq3 period dialog and the
// code/name filter dialog. The footer labels the code column 合计, counts names and sums the
// quantity and amount columns. The price column has no footer, so it gets no total.
QueryConfig orderStatisticsConfig()
{
    QueryConfig c;
    c.kind = QueryConfig::Kind::List;
    c.title = QStringLiteral("单位进货订单统计");
    c.period = ledgers::forms::PeriodSource::FirstShowDefault;
    c.printKey = QStringLiteral("dwjhddtj");
    c.periodDialog = ledgers::forms::PeriodDialogKind::Txzrq3;
    c.filterDialog = ledgers::forms::FilterDialogKind::CodeName;
    c.columns = {{QStringLiteral("bm"), QStringLiteral("商品编码"), {}, Footer::Text,
                  QStringLiteral("合计")},
                 {QStringLiteral("mc"), QStringLiteral("商品名称"), {}, Footer::Count},
                 {QStringLiteral("dhsl"), QStringLiteral("订货数量"), core::FormatQuantity,
                  Footer::Sum},
                 {QStringLiteral("dhjj"), QStringLiteral("订货价格"), core::FormatAmount},
                 {QStringLiteral("dhje"), QStringLiteral("订货金额"), core::FormatAmount,
                  Footer::Sum},
                 {QStringLiteral("ydsl"), QStringLiteral("交货数量"), core::FormatQuantity,
                  Footer::Sum},
                 {QStringLiteral("wdsl"), QStringLiteral("未交货数量"), core::FormatQuantity,
                  Footer::Sum}};
    return c;
}

// True only for TradeKind::Purchases. Every other kind, None included, gets the sales captions and
// titles.
bool purchaseOrders(TradeKind kind)
{
    return kind == TradeKind::Purchases;
}

} // namespace

Tdwjhddtj::Tdwjhddtj(db::Connection &conn, QWidget *parent)
    : DimensionStatisticsWindow(conn, orderStatisticsConfig(), QStringLiteral("dhsl"), parent)
{
    // The rows stay in code order: a title click does not sort them.
    grid()->view()->setSortingEnabled(false);
}

// The base call runs first. OpenMode is then mapped to a dimension, and any dimension that
// isOrderDimension rejects becomes None. The filter is cleared before startShowing, so the first
// load of every opening reads unfiltered rows.
void Tdwjhddtj::takeParameters()
{
    QueryWindow::takeParameters();
    const core::SharedState &s = core::shared();
    m_dimension = dimensionFromMode(s.OpenMode);
    if (!isOrderDimension(m_dimension))
        m_dimension = Dimension::None;
    m_kind = tradeKindFromInt(s.ReportKind);
    // Every opening starts without filters: 期间 chooses them.
    m_filter = {};
    startShowing();
}

void Tdwjhddtj::takePeriodResults(const ui::Txzrq &dialog)
{
    // The dialog's partner, goods and handler; its warehouse and department are not taken.
    QueryWindow::takePeriodResults(dialog);
    core::SharedState &s = core::shared();
    // filterFromParameters reads the Param fields, so the dialog's results must be copied into
    // them first. Param5 and Param7 are left as they were.
    s.Param3 = s.Result3;
    s.Param4 = s.Result4;
    s.Param6 = s.Result6;
    m_filter = orderFilter(filterFromParameters());
    startShowing();
}

// Each load reads the statistics for the current dimension, kind, period and filter. It then
// retitles the window by kind, rewrites the filter label and hands the table to the grid.
void Tdwjhddtj::loadRows()
{
    const Period period(periodStart(), periodEnd());
    OrderStatistics s = OrderStatistics::read(conn(), m_dimension, m_kind, period, m_filter);
    setWindowTitle(period.caption(purchaseOrders(m_kind) ? QStringLiteral("采购订单统计")
                                                         : QStringLiteral("销售订单统计")));
    filterLabel()->setText(filterLabelText(conn(), m_filter, QStringLiteral("gph")));
    showTable(std::move(s.table));
}

void Tdwjhddtj::showDetail()
{
    // With no shown rows there is no current row to drill into. A None kind would hand OpenMode 0
    // to the detail.
    if (grid()->shownRowCount() == 0 || m_kind == TradeKind::None)
        return;
    // The detail's filter is the current row's values, built by rowFilter and passed through
    // orderFilter. The window's own filter is not used here.
    const DocumentFilter f = orderFilter(rowFilter());
    core::SharedState &s = core::shared();
    // The detail window takes the kind's integer as its mode. Purchases must therefore map to 1,
    // because the detail titles any other mode as sales.
    s.OpenMode = int(m_kind);
    s.Param1 = periodStart().toString(core::ShortDateFormat);
    s.Param2 = periodEnd().toString(core::ShortDateFormat);
    s.Param3 = f.partner;
    s.Param4 = f.goods;
    // Param5 and Param7 are cleared so that no earlier warehouse or department value reaches the
    // detail's filterFromParameters.
    s.Param5.clear();
    s.Param6 = f.handler;
    s.Param7.clear();
    core::windows().open(QStringLiteral("Tjhxsddmx"));
    // Focus goes back to the grid after the detail window is opened.
    grid()->view()->setFocus();
}

// Variables for the print layout: a title by kind, the period text, the dimension's type name and
// the filter label shown on screen.
QList<QPair<QString, QString>> Tdwjhddtj::printVariables() const
{
    return {{QStringLiteral("标题"), purchaseOrders(m_kind) ? QStringLiteral("进货统计")
                                                            : QStringLiteral("销售统计")},
            {QStringLiteral("期间"), printPeriod()},
            {QStringLiteral("类型"), dimensionInfo(m_dimension).typeName},
            {QStringLiteral("小标题"), filterLabel()->text()}};
}

// ---------------------------------------------------------------------------------------

namespace {

// The detail's setup. Its period comes from the parameters, Param1 and Param2 as showDetail wrote
// them in the short date format.
QueryConfig orderDetailConfig()
{
    QueryConfig c;
    c.kind = QueryConfig::Kind::Ledger;
    c.title = QStringLiteral("购销订单明细");
    c.period = ledgers::forms::PeriodSource::Parameters;
    c.printKey = QStringLiteral("jhxsddmx");
    c.columns = {{QStringLiteral("rq"), QStringLiteral("日期"), {}, Footer::Text,
                  QStringLiteral("合计")},
                 {QStringLiteral("djbh"), QStringLiteral("单据编号"), {}, Footer::Count},
                 {QStringLiteral("djlx"), QStringLiteral("类别")},
                 {QStringLiteral("zy"), QStringLiteral("摘要")},
                 {QStringLiteral("dhsl"), QStringLiteral("订货数量"), core::FormatQuantity,
                  Footer::Sum},
                 {QStringLiteral("ydsl"), QStringLiteral("交货数量"), core::FormatQuantity,
                  Footer::Sum},
                 {QStringLiteral("wdsl"), QStringLiteral("未交货数量"), core::FormatQuantity,
                  Footer::Sum},
                 {QStringLiteral("jg"), QStringLiteral("订货价格"), core::FormatRound2}};
    return c;
}

// Only types 1 and 2 get a caption. Any other value shows blank, including a value that is not a
// number, since toInt gives 0.
QString orderTypeCaption(const QVariant &djlx)
{
    switch (djlx.toInt()) {
    case 1:
        return QStringLiteral("进货订单");
    case 2:
        return QStringLiteral("销售订单");
    default:
        break;
    }
    return {};
}

} // namespace

Tjhxsddmx::Tjhxsddmx(db::Connection &conn, QWidget *parent)
    : QueryWindow(conn, orderDetailConfig(), parent)
{
    // Orders are not reversed: the list has no reversal filter.
    hideReversedBox()->hide();
    // The djlx column shows orderTypeCaption's text, while the model keeps the number that
    // viewOrder tests.
    grid()->gridModel()->setValueText(QStringLiteral("djlx"), &orderTypeCaption);
    addButton(QStringLiteral("查看单据"), [this] { viewOrder(); });
    // The header label is kept so that takeParameters can fill it and printVariables can read it.
    m_label = addHeaderLabel();
}

// The mode comes from OpenMode: 1 means purchase orders, anything else sales.
void Tjhxsddmx::takeParameters()
{
    QueryWindow::takeParameters();
    m_mode = core::shared().OpenMode;
    m_filter = orderFilter(filterFromParameters());
    // "商品名称：… 单位名称：… 经手：…"
    QString label;
    if (!m_filter.goods.isEmpty()) {
        if (const auto g = core::lookupGoods(conn(), m_filter.goods, QStringLiteral("bm")))
            label += QStringLiteral("商品名称：") + g->GoodsName;
    }
    if (!m_filter.partner.isEmpty()) {
        if (const auto p = core::lookupCodeName(conn(), QStringLiteral("wldw"), m_filter.partner,
                                                QStringLiteral("bm")))
            label += QStringLiteral(" 单位名称：") + p->name;
    }
    // The handler value Other is shown as 其它 without a lookup.
    if (m_filter.handler == DocumentFilter::Other) {
        label += QStringLiteral(" 经手：其它");
    } else if (!m_filter.handler.isEmpty()) {
        if (const auto h = core::lookupCodeName(conn(), QStringLiteral("ygbm"), m_filter.handler,
                                                QStringLiteral("bm")))
            label += QStringLiteral(" 经手：") + h->name;
    }
    m_label->setText(label);
}

void Tjhxsddmx::loadRows()
{
    const Period period(periodStart(), periodEnd());
    setWindowTitle(period.caption(m_mode == 1 ? QStringLiteral("购进订单明细")
                                              : QStringLiteral("销售订单明细")));
    std::vector<ui::GridModel::Row> rows;
    // Each row carries id after the shown columns. No column is configured for it, but viewOrder
    // reads it from the model.
    for (const OrderDetailRow &r : readOrderDetails(conn(), m_mode, period, m_filter))
        rows.push_back({r.rq, r.djbh, r.djlx, r.zy, r.dhsl, r.ydsl, r.wdsl, r.jg, r.id});
    setRows({QStringLiteral("rq"), QStringLiteral("djbh"), QStringLiteral("djlx"),
             QStringLiteral("zy"), QStringLiteral("dhsl"), QStringLiteral("ydsl"),
             QStringLiteral("wdsl"), QStringLiteral("jg"), QStringLiteral("id")},
            std::move(rows));
}

// Only types 1 and 2 open an entry form: 1 opens Tjhdd and 2 opens Txsdd. OpenMode 2 and OpenId
// are written first. Any other type opens nothing, but focus still returns to the grid.
void Tjhxsddmx::viewOrder()
{
    if (grid()->shownRowCount() == 0)
        return;
    const int djlx = currentValue(QStringLiteral("djlx")).toInt();
    if (djlx == 1 || djlx == 2) {
        core::SharedState &s = core::shared();
        s.OpenMode = 2;
        s.OpenId = currentValue(QStringLiteral("id")).toLongLong();
        core::windows().open(djlx == 1 ? QStringLiteral("Tjhdd") : QStringLiteral("Txsdd"));
    }
    grid()->view()->setFocus();
}

QList<QPair<QString, QString>> Tjhxsddmx::printVariables() const
{
    return {{QStringLiteral("标题"), m_mode == 1 ? QStringLiteral("购进订单明细")
                                                 : QStringLiteral("销售订单明细")},
            {QStringLiteral("期间"), printPeriod()},
            {QStringLiteral("小标题"), m_label->text()}};
}

// Both windows are registered under their class names, so core::windows().open can find them by
// name and shows them through showModal.
JXC_REGISTER_WINDOW(Tdwjhddtj, masterdata::forms::showModal<Tdwjhddtj>)
JXC_REGISTER_WINDOW(Tjhxsddmx, masterdata::forms::showModal<Tjhxsddmx>)

} // namespace statistics::forms
