/*
 * Builds the column layouts of two goods sales statistics windows and hands the rows they read to
 * the shared goods statistics window. Each window takes the period and goods filter from the
 * handed parameters, reads a statistics table (for the period, or for one calendar year in the
 * monthly window) and shows it through showRows with the fixed label order. The test set in each
 * constructor decides which rows stay while the quantity box is ticked: the period quantity in the
 * discount window, the year's total in the monthly one. Both pass the period text and the filter
 * label to printing.
 */
#include "statistics/forms/sales_discount_windows.h"

#include "core/formats.h"
#include "core/shared_state.h"
#include "core/window_registry.h"
#include "masterdata/forms/form_support.h"
#include "statistics/forms/trade_statistics_windows.h"
#include "statistics/goods_sales_statistics.h"

#include <QLabel>

namespace statistics::forms {

using ledgers::Period;
using ledgers::forms::QueryColumn;
using ledgers::forms::QueryConfig;
using Footer = ui::DataGrid::Footer;

namespace {

// The goods filter names, in this order, the goods, partner, warehouse, department and
// handler.
const QString LabelOrder = QStringLiteral("gpwdh");

// Base of both configurations: a goods list whose period comes from the handed parameters. The
// code column's footer shows the text "合计" and the name column's footer counts the rows; callers
// append their measure columns after these two.
QueryConfig goodsSalesConfig(const QString &title, const QString &printKey)
{
    QueryConfig c;
    c.kind = QueryConfig::Kind::List;
    c.title = title;
    c.period = ledgers::forms::PeriodSource::Parameters;
    c.printKey = printKey;
    c.goodsDetail = true;
    c.periodDialog = ledgers::forms::PeriodDialogKind::Txzrq3;
    c.filterDialog = ledgers::forms::FilterDialogKind::Goods;
    c.goodsField = QStringLiteral("spbm");
    c.codeField = QStringLiteral("spbm");
    c.nameField = QStringLiteral("spmc");
    c.columns = {{QStringLiteral("spbm"), QStringLiteral("商品编码"), {}, Footer::Text,
                  QStringLiteral("合计")},
                 {QStringLiteral("spmc"), QStringLiteral("商品名称"), {}, Footer::Count}};
    return c;
}

QueryColumn quantityColumn(const QString &field, const QString &title)
{
    // Quantity and amount columns are both summed in the footer and differ only in their display
    // format.
    return {field, title, core::FormatQuantity, Footer::Sum};
}

QueryColumn amountColumn(const QString &field, const QString &title)
{
    return {field, title, core::FormatAmount, Footer::Sum};
}

QueryConfig discountConfig()
{
    // The discount window adds a period caption and eight summed measures after the code and name
    // columns.
    QueryConfig c = goodsSalesConfig(QStringLiteral("销售折扣统计"), QStringLiteral("xszktj"));
    c.periodCaption = true;
    c.columns << quantityColumn(QStringLiteral("sl"), QStringLiteral("销售数量"))
              << amountColumn(QStringLiteral("je"), QStringLiteral("金额"))
              << amountColumn(QStringLiteral("zke"), QStringLiteral("折扣额"))
              << amountColumn(QStringLiteral("zkje"), QStringLiteral("折后金额"))
              << amountColumn(QStringLiteral("se"), QStringLiteral("税额"))
              << amountColumn(QStringLiteral("hsje"), QStringLiteral("含税金额"))
              << amountColumn(QStringLiteral("cbje"), QStringLiteral("成本"))
              << amountColumn(QStringLiteral("lr"), QStringLiteral("利润"));
    return c;
}

QueryConfig monthlyConfig()
{
    QueryConfig c = goodsSalesConfig(QStringLiteral("全年销售统计"), QStringLiteral("lyxstj"));
    // Gives 24 columns: for m = 3, "sl3" titled "3月数量" and "zkje3" titled "3月金额". The whole-year
    // pair uses index 13.
    for (int m = 1; m <= 12; ++m) {
        c.columns << quantityColumn(QStringLiteral("sl%1").arg(m), QStringLiteral("%1月数量").arg(m))
                  << amountColumn(QStringLiteral("zkje%1").arg(m), QStringLiteral("%1月金额").arg(m));
    }
    c.columns << quantityColumn(QStringLiteral("sl13"), QStringLiteral("全年数量"))
              << amountColumn(QStringLiteral("zkje13"), QStringLiteral("全年金额"));
    return c;
}

// Shown while "只显示数量不为0" is ticked: a row whose `field` is not 0.
std::function<bool(const ui::GridModel &, int)> quantityNotZero(const QString &field)
{
    // Negative values pass as well; a value that does not convert to a number reads as 0 and is
    // hidden.
    return [field](const ui::GridModel &m, int row) { return m.value(row, field).toDouble() != 0; };
}

} // namespace

// ---------------------------------------------------------------------------------------

Txszktj::Txszktj(db::Connection &conn, QWidget *parent)
    : GoodsStatisticsWindow(conn, discountConfig(), QStringLiteral("只显示数量不为0"), parent)
{
    // The discount window tests "sl", the quantity sold in the period.
    setNonZeroTest(quantityNotZero(QStringLiteral("sl")));
}

void Txszktj::takeParameters()
{
    QueryWindow::takeParameters();
    // The filter is rebuilt from the handed parameters on every opening, so a filter from an
    // earlier showing does not carry over.
    m_filter = filterFromParameters();
}

void Txszktj::loadRows()
{
    SalesDiscountStatistics s =
        SalesDiscountStatistics::read(conn(), Period(periodStart(), periodEnd()), m_filter);
    showRows(std::move(s.table), LabelOrder, false);
}

QList<QPair<QString, QString>> Txszktj::printVariables() const
{
    return {{QStringLiteral("期间"), printPeriod()},
            {QStringLiteral("小标题"), filterLabel()->text()}};
}

// ---------------------------------------------------------------------------------------

Tlyxstj::Tlyxstj(db::Connection &conn, QWidget *parent)
    : GoodsStatisticsWindow(conn, monthlyConfig(), QStringLiteral("只显示数量不为0"), parent)
{
    // The monthly window tests "sl13", the whole-year quantity, so an item sold in any single
    // month stays listed.
    setNonZeroTest(quantityNotZero(QStringLiteral("sl13")));
}

void Tlyxstj::takeYear()
{
    // Only the year of the start counts (an unreadable start is today - 30 by now).
    m_year = periodStart().year();
    // A start in May of year Y gives the period from 1 January to 31 December of Y; the end handed
    // is ignored.
    setPeriod(QDate(m_year, 1, 1), QDate(m_year, 12, 31));
}

void Tlyxstj::takeParameters()
{
    QueryWindow::takeParameters();
    // Runs after the base call, so that periodStart() already holds the handed start.
    takeYear();
    m_filter = filterFromParameters();
}

void Tlyxstj::takePeriodResults(const ui::Txzrq &dialog)
{
    // The period chosen in the dialog is widened to its start's year as well, so the grid and the
    // printed period agree.
    GoodsStatisticsWindow::takePeriodResults(dialog);
    takeYear();
}

void Tlyxstj::loadRows()
{
    // Reads by year only; the period set by takeYear serves only for printing.
    MonthlySalesStatistics s = MonthlySalesStatistics::read(conn(), m_year, m_filter);
    setWindowTitle(QStringLiteral("商品销售统计 期间%1年").arg(m_year));
    showRows(std::move(s.table), LabelOrder, false);
}

QList<QPair<QString, QString>> Tlyxstj::printVariables() const
{
    return {{QStringLiteral("期间"), printPeriod()},
            {QStringLiteral("小标题"), filterLabel()->text()}};
}

JXC_REGISTER_WINDOW(Txszktj, masterdata::forms::showModal<Txszktj>)
JXC_REGISTER_WINDOW(Tlyxstj, masterdata::forms::showModal<Tlyxstj>)

} // namespace statistics::forms
