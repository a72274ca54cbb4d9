/*
 * Builds the statistics windows that group trade by a dimension (goods, partner, warehouse,
 * handler or department) and the 购销明细 window they drill into. Filter codes travel through the
 * shared state: an opener writes OpenMode and Param1 … Param7, takeParameters reads them back,
 * takePeriodResults replaces Param3 … Param7 with the period dialog's Result3 … Result7, and
 * loadRows reads the statistics for the period and filter and shows them.
 * DimensionStatisticsWindow holds what Tdwjhtj and Txsphtj share: the dimension, the filter, its
 * label and the zero-quantity display filter. Their showDetail puts the current row's code into
 * the filter and calls openTradeDetail, which writes the parameters that Tjhxsmx::takeParameters
 * reads back when it opens.
 */
#include "statistics/forms/trade_statistics_windows.h"

#include "core/formats.h"
#include "core/master_lookup.h"
#include "core/shared_state.h"
#include "core/window_registry.h"
#include "db/connection.h"
#include "ledgers/forms/statistics_rows.h"
#include "ledgers/statistics_table.h"
#include "masterdata/forms/form_support.h"
#include "statistics/trade_details.h"
#include "statistics/trade_statistics.h"
#include "ui/period_dialog.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>

namespace statistics::forms {

using ledgers::DocumentFilter;
using ledgers::Period;
using ledgers::StatisticsTable;
using ledgers::forms::QueryColumn;
using ledgers::forms::QueryConfig;
using Footer = ui::DataGrid::Footer;

namespace {

// The display format of the average price columns jhjj and hsdj in the trade statistics.
const QString AverageFormat = QStringLiteral("#.####");

// Looks `code` up in the master table `kind` by its bm column; an empty string when nothing is
// found, which filterLabelText takes as naming nothing.
QString codeName(db::Connection &conn, const QString &kind, const QString &code)
{
    const std::optional<core::CodeName> found = core::lookupCodeName(conn, kind, code,
                                                                     QStringLiteral("bm"));
    return found ? found->name : QString();
}

} // namespace

// Each code is trimmed, so a code of only blanks becomes empty, which filterLabelText and
// openTradeDetail treat as no code.
DocumentFilter filterFromTexts(const QString &partner, const QString &goods,
                               const QString &warehouse, const QString &handler,
                               const QString &department)
{
    DocumentFilter f;
    f.partner = partner.trimmed();
    f.goods = goods.trimmed();
    f.warehouse = warehouse.trimmed();
    f.handler = handler.trimmed();
    f.department = department.trimmed();
    return f;
}

DocumentFilter filterFromParameters()
{
    const core::SharedState &s = core::shared();
    // Param3 … Param7 are read in the order partner, goods, warehouse, handler, department, the
    // same slots openTradeDetail writes.
    return filterFromTexts(s.Param3, s.Param4, s.Param5, s.Param6, s.Param7);
}

// Every parameter is written before the window opens, because the opened window reads them in its
// takeParameters.
void openTradeDetail(int mode, const Period &period, const DocumentFilter &filter)
{
    core::SharedState &s = core::shared();
    s.OpenMode = mode;
    s.Param1 = period.startText();
    s.Param2 = period.endText();
    s.Param3 = filter.partner;
    s.Param4 = filter.goods;
    s.Param5 = filter.warehouse;
    s.Param6 = filter.handler;
    s.Param7 = filter.department;
    // The sub-department flag is handed only together with a department: a filter with
    // departmentWithSubs set but no department hands false.
    handDetailDepartmentWithSubs(filter.departmentWithSubs && !filter.department.isEmpty());
    // The window is opened by its registered name, Tjhxsmx, registered at the end of this file.
    core::windows().open(QStringLiteral("Tjhxsmx"));
}

// Builds the label text by walking `order` one letter at a time; the letter decides which code is
// named next, so "gpwdh" names the department before the handler.
QString filterLabelText(db::Connection &conn, const DocumentFilter &filter, const QString &order)
{
    QString text;
    // Adds "  caption name" for one code; an empty code adds nothing, and DocumentFilter::Other is
    // used as its own name without a lookup.
    const auto named = [&](const QString &code, const QString &kind, const QString &caption) {
        if (code.isEmpty())
            return;
        const QString name = code == DocumentFilter::Other ? code : codeName(conn, kind, code);
        // A code whose lookup finds no name adds nothing, not even its caption.
        if (!name.isEmpty())
            text += QStringLiteral("  ") + caption + name;
    };
    // Letters other than g, p, w, h and d are skipped; a repeated letter names its code again.
    for (const QChar c : order) {
        switch (c.unicode()) {
        // The goods is named through lookupGoods and, unlike the others, adds no leading blanks.
        case 'g':
            if (!filter.goods.isEmpty()) {
                if (const auto g = core::lookupGoods(conn, filter.goods, QStringLiteral("bm")))
                    text += QStringLiteral("商品：") + g->GoodsName;
            }
            break;
        case 'p':
            named(filter.partner, QStringLiteral("wldw"), QStringLiteral("单位："));
            break;
        case 'w':
            named(filter.warehouse, QStringLiteral("ckbm"), QStringLiteral("仓库："));
            break;
        case 'h':
            named(filter.handler, QStringLiteral("ygbm"), QStringLiteral("经手："));
            break;
        case 'd':
            named(filter.department, QStringLiteral("bmbm"), QStringLiteral("部门："));
            break;
        default:
            break;
        }
    }
    return text;
}

// ---------------------------------------------------------------------------------------

DimensionStatisticsWindow::DimensionStatisticsWindow(db::Connection &conn, QueryConfig config,
                                                     const QString &nonZeroField, QWidget *parent)
    : QueryWindow(conn, std::move(config), parent)
    , m_nonZeroField(nonZeroField)
{
    // The label takes twice the stretch of the check box in the top bar.
    m_label = new QLabel(this);
    m_nonZero = new QCheckBox(QStringLiteral("只显示数量不为0"), this);
    topBar()->addWidget(m_label, 2);
    topBar()->addWidget(m_nonZero);
    // Toggling the box by hand applies the display filter again and moves to the first shown row.
    connect(m_nonZero, &QCheckBox::toggled, this, [this] {
        applyOwnFilters();
        goFirst();
    });
    // 明细 calls the virtual showDetail, so each window decides its own drill-down.
    addButton(QStringLiteral("明细"), [this] { showDetail(); });
}

// The box is ticked with its signals blocked, so no filtering or goFirst runs before rows exist;
// showTable applies the filter once the new rows are set.
void DimensionStatisticsWindow::startShowing()
{
    const QSignalBlocker block(m_nonZero);
    m_nonZero->setChecked(true);
}

void DimensionStatisticsWindow::applyOwnFilters()
{
    // The zero box sets the display filter; 过滤 takes its place while the box keeps its
    // tick, and the box changed takes 过滤's place again.
    if (!m_nonZero->isChecked()) {
        setWindowFilter({});
        return;
    }
    // Keeps a row only while its measure is not 0; a value that does not convert to a number reads
    // as 0 and is hidden.
    setWindowFilter([this](const ui::GridModel &m, int row) {
        return m.value(row, m_nonZeroField).toDouble() != 0;
    });
}

// The rows are set first, then the bm and mc captions are retitled from the design's goods titles
// to the dimension's, and the zero filter is applied to the new rows.
void DimensionStatisticsWindow::showTable(StatisticsTable table)
{
    setRows(std::make_unique<ledgers::forms::StatisticsRows>(std::move(table)));
    const DimensionInfo info = dimensionInfo(m_dimension);
    grid()->setCaption(QStringLiteral("bm"), info.codeTitle);
    grid()->setCaption(QStringLiteral("mc"), info.nameTitle);
    applyOwnFilters();
}

// The base class takes the period first; copying Result3 … Result7 into Param3 … Param7 then lets
// filterFromParameters read the dialog's choice.
void DimensionStatisticsWindow::takePeriodResults(const ui::Txzrq &dialog)
{
    QueryWindow::takePeriodResults(dialog);
    core::SharedState &s = core::shared();
    s.Param3 = s.Result3;
    s.Param4 = s.Result4;
    s.Param5 = s.Result5;
    s.Param6 = s.Result6;
    s.Param7 = s.Result7;
    m_filter = filterFromParameters();
    // The showing starts again with the zero filter ticked.
    startShowing();
}

ledgers::forms::FilterDialogKind DimensionStatisticsWindow::filterDialogKind() const
{
    return m_dimension == Dimension::Goods ? ledgers::forms::FilterDialogKind::Goods
                                           : ledgers::forms::FilterDialogKind::CodeName;
}

// Copies the window's filter and puts the current row's bm into the slot of the dimension, so the
// drill-down is limited to that row.
DocumentFilter DimensionStatisticsWindow::rowFilter() const
{
    DocumentFilter f = m_filter;
    const QString code = currentValue(QStringLiteral("bm")).toString();
    switch (m_dimension) {
    case Dimension::Goods:
        f.goods = code;
        break;
    case Dimension::Partner:
        f.partner = code;
        break;
    case Dimension::Warehouse:
        f.warehouse = code;
        break;
    case Dimension::Handler:
        f.handler = code;
        break;
    case Dimension::Department:
        // The row counts its own department only.
        f.department = code;
        // Turned off even when the window's own filter counts sub-departments, so the row's detail
        // matches the row.
        f.departmentWithSubs = false;
        break;
    // With no dimension the window's filter is handed unchanged.
    case Dimension::None:
        break;
    }
    return f;
}

// ---------------------------------------------------------------------------------------

namespace {

// The columns are titled for sales at design; Tdwjhtj::loadRows retitles jhsl and jhje for
// purchases. Quantity and amount columns sum in the footer, the averages have no footer.
QueryConfig tradeStatisticsConfig()
{
    QueryConfig c;
    c.kind = QueryConfig::Kind::List;
    c.title = QStringLiteral("单位进货统计");
    c.period = ledgers::forms::PeriodSource::FirstShowDefault;
    c.printKey = QStringLiteral("dwjhtj");
    c.periodDialog = ledgers::forms::PeriodDialogKind::Txzrq3;
    c.filterDialog = ledgers::forms::FilterDialogKind::CodeName;
    c.columns = {{QStringLiteral("bm"), QStringLiteral("商品编码"), {}, Footer::Text,
                  QStringLiteral("合计")},
                 {QStringLiteral("mc"), QStringLiteral("商品名称"), {}, Footer::Count},
                 {QStringLiteral("jhsl"), QStringLiteral("销售数量"), core::FormatQuantity,
                  Footer::Sum},
                 {QStringLiteral("jhjj"), QStringLiteral("均价"), AverageFormat},
                 {QStringLiteral("jhje"), QStringLiteral("销售金额"), core::FormatAmount,
                  Footer::Sum},
                 {QStringLiteral("se"), QStringLiteral("税额"), core::FormatAmount, Footer::Sum},
                 {QStringLiteral("hsdj"), QStringLiteral("含税价"), AverageFormat},
                 {QStringLiteral("hsje"), QStringLiteral("含税金额"), core::FormatAmount,
                  Footer::Sum}};
    return c;
}

} // namespace

// The zero filter works over jhsl, the quantity column.
Tdwjhtj::Tdwjhtj(db::Connection &conn, QWidget *parent)
    : DimensionStatisticsWindow(conn, tradeStatisticsConfig(), QStringLiteral("jhsl"), parent)
{}

// The dimension comes from OpenMode and the purchases or sales kind from ReportKind, both read on
// every opening.
void Tdwjhtj::takeParameters()
{
    QueryWindow::takeParameters();
    const core::SharedState &s = core::shared();
    m_dimension = dimensionFromMode(s.OpenMode);
    m_kind = tradeKindFromInt(s.ReportKind);
    // Every opening starts without filters: 期间 chooses them.
    m_filter = {};
    startShowing();
}

// Reads the statistics for the period, dimension, kind and filter, retitles the window and the
// quantity and amount columns, names the filter and shows the rows.
void Tdwjhtj::loadRows()
{
    const Period period(periodStart(), periodEnd());
    TradeStatistics s = TradeStatistics::read(conn(), m_dimension, m_kind, period, m_filter);
    const bool purchases = m_kind == TradeKind::Purchases;
    setWindowTitle(period.caption(purchases ? QStringLiteral("进货统计")
                                            : QStringLiteral("销售统计")));
    grid()->setCaption(QStringLiteral("jhsl"), purchases ? QStringLiteral("进货数量")
                                                         : QStringLiteral("销售数量"));
    grid()->setCaption(QStringLiteral("jhje"), purchases ? QStringLiteral("进货金额")
                                                         : QStringLiteral("销售金额"));
    // The label uses the default order gpwhd.
    filterLabel()->setText(filterLabelText(conn(), m_filter));
    // Called last, so its dimension captions and zero filter apply after the kind's captions.
    showTable(std::move(s.table));
}

// Does nothing while no row is shown or the kind is None.
void Tdwjhtj::showDetail()
{
    if (grid()->shownRowCount() == 0 || m_kind == TradeKind::None)
        return;
    // The kind's number is handed as the detail mode.
    openTradeDetail(int(m_kind), Period(periodStart(), periodEnd()), rowFilter());
    // Focus goes back to the grid.
    grid()->view()->setFocus();
}

QList<QPair<QString, QString>> Tdwjhtj::printVariables() const
{
    // Any kind other than Purchases prints the title 销售.
    return {{QStringLiteral("标题"), m_kind == TradeKind::Purchases ? QStringLiteral("进货")
                                                                   : QStringLiteral("销售")},
            {QStringLiteral("期间"), printPeriod()},
            {QStringLiteral("类型"), dimensionInfo(m_dimension).typeName},
            {QStringLiteral("小标题"), filterLabel()->text()}};
}

// ---------------------------------------------------------------------------------------

namespace {

// Like the trade statistics but with cost (cbje) and gross profit (lr), all summed; the zero
// filter works over sl.
QueryConfig salesRankingConfig()
{
    QueryConfig c;
    c.kind = QueryConfig::Kind::List;
    c.title = QStringLiteral("销售排行统计");
    c.period = ledgers::forms::PeriodSource::FirstShowDefault;
    c.printKey = QStringLiteral("xsphtj");
    c.periodDialog = ledgers::forms::PeriodDialogKind::Txzrq3;
    c.filterDialog = ledgers::forms::FilterDialogKind::CodeName;
    c.columns = {{QStringLiteral("bm"), QStringLiteral("商品编码"), {}, Footer::Text,
                  QStringLiteral("合计")},
                 {QStringLiteral("mc"), QStringLiteral("商品名称"), {}, Footer::Count},
                 {QStringLiteral("sl"), QStringLiteral("销售数量"), core::FormatQuantity,
                  Footer::Sum},
                 {QStringLiteral("zkje"), QStringLiteral("金额"), core::FormatAmount, Footer::Sum},
                 {QStringLiteral("se"), QStringLiteral("税额"), core::FormatAmount, Footer::Sum},
                 {QStringLiteral("hsje"), QStringLiteral("含税金额"), core::FormatAmount,
                  Footer::Sum},
                 {QStringLiteral("cbje"), QStringLiteral("成本"), core::FormatAmount, Footer::Sum},
                 {QStringLiteral("lr"), QStringLiteral("毛利"), core::FormatAmount, Footer::Sum}};
    return c;
}

} // namespace

Txsphtj::Txsphtj(db::Connection &conn, QWidget *parent)
    : DimensionStatisticsWindow(conn, salesRankingConfig(), QStringLiteral("sl"), parent)
{}

// Unlike Tdwjhtj, the kind is always sales, so only the dimension is read here.
void Txsphtj::takeParameters()
{
    QueryWindow::takeParameters();
    m_dimension = dimensionFromMode(core::shared().OpenMode);
    // The filters an opener hands stay, also on the first showing (the menu hands none).
    m_filter = filterFromParameters();
    startShowing();
}

// The label names the department before the handler (order gpwdh).
void Txsphtj::loadRows()
{
    const Period period(periodStart(), periodEnd());
    SalesRanking s = SalesRanking::read(conn(), m_dimension, period, m_filter);
    setWindowTitle(period.caption(QStringLiteral("销售排行统计")));
    filterLabel()->setText(filterLabelText(conn(), m_filter, QStringLiteral("gpwdh")));
    showTable(std::move(s.table));
}

// Does nothing while no row is shown or there is no dimension; the detail is always in the sales
// mode.
void Txsphtj::showDetail()
{
    if (grid()->shownRowCount() == 0 || m_dimension == Dimension::None)
        return;
    openTradeDetail(int(TradeKind::Sales), Period(periodStart(), periodEnd()), rowFilter());
    grid()->view()->setFocus();
}

QList<QPair<QString, QString>> Txsphtj::printVariables() const
{
    return {{QStringLiteral("标题"), QStringLiteral("销售排行统计")},
            {QStringLiteral("期间"), printPeriod()},
            {QStringLiteral("类型"), dimensionInfo(m_dimension).typeName},
            {QStringLiteral("小标题"), filterLabel()->text()}};
}

// ---------------------------------------------------------------------------------------

namespace {

// Takes its period from Param1 and Param2 written by openTradeDetail, and can open the document of
// a row.
QueryConfig tradeDetailConfig()
{
    QueryConfig c;
    c.kind = QueryConfig::Kind::Ledger;
    c.title = QStringLiteral("购销明细");
    c.period = ledgers::forms::PeriodSource::Parameters;
    c.printKey = QStringLiteral("jhxsmx");
    c.viewDocument = true;
    c.columns = {{QStringLiteral("rq"), QStringLiteral("日期"), {}, Footer::Text,
                  QStringLiteral("合计")},
                 {QStringLiteral("djbh"), QStringLiteral("编号"), {}, Footer::Count},
                 {QStringLiteral("djlx"), QStringLiteral("类别")},
                 {QStringLiteral("zy"), QStringLiteral("摘要")},
                 {QStringLiteral("rksl"), QStringLiteral("销售数量"), core::FormatQuantity,
                  Footer::Sum},
                 {QStringLiteral("cksl"), QStringLiteral("退货数量"), core::FormatQuantity,
                  Footer::Sum},
                 {QStringLiteral("jg"), QStringLiteral("单价"), core::FormatRound2},
                 {QStringLiteral("dwmc"), QStringLiteral("往来单位")}};
    return c;
}

} // namespace

Tjhxsmx::Tjhxsmx(db::Connection &conn, QWidget *parent)
    : QueryWindow(conn, tradeDetailConfig(), parent)
{
    m_label = addHeaderLabel();
}

// Reads the mode, the filter and the sub-department flag that openTradeDetail handed; the label is
// set here, once per opening, not in loadRows.
void Tjhxsmx::takeParameters()
{
    QueryWindow::takeParameters();
    m_mode = core::shared().OpenMode;
    m_filter = filterFromParameters();
    // The flag comes back through takeDetailDepartmentWithSubs, the counterpart of
    // handDetailDepartmentWithSubs in openTradeDetail.
    m_filter.departmentWithSubs = takeDetailDepartmentWithSubs();
    m_label->setText(filterLabelText(conn(), m_filter));
}

void Tjhxsmx::loadRows()
{
    const Period period(periodStart(), periodEnd());
    const bool purchases = isPurchaseDetail(m_mode);
    setWindowTitle(period.caption(purchases ? QStringLiteral("购进商品明细")
                                            : QStringLiteral("销售商品明细")));
    std::vector<ui::GridModel::Row> rows;
    // Each row's values are pushed in the order of the field list below; id and hcbz are carried
    // in the model though no column shows them.
    for (const TradeDetailRow &r : readTradeDetails(conn(), m_mode, period, m_filter)) {
        rows.push_back({r.rq, r.djbh, r.djlx, r.zy, r.rksl, r.cksl, r.jg, r.dwmc, r.id,
                        int(r.hcbz)});
    }
    setRows({QStringLiteral("rq"), QStringLiteral("djbh"), QStringLiteral("djlx"),
             QStringLiteral("zy"), QStringLiteral("rksl"), QStringLiteral("cksl"),
             QStringLiteral("jg"), QStringLiteral("dwmc"), QStringLiteral("id"),
             QStringLiteral("hcbz")},
            std::move(rows));
    // Only rksl depends on the mode; cksl is titled 退货数量 in both.
    grid()->setCaption(QStringLiteral("rksl"), purchases ? QStringLiteral("进货数量")
                                                         : QStringLiteral("销售数量"));
    grid()->setCaption(QStringLiteral("cksl"), QStringLiteral("退货数量"));
}

QList<QPair<QString, QString>> Tjhxsmx::printVariables() const
{
    const bool purchases = isPurchaseDetail(m_mode);
    // The print title and type follow the same purchase test as the window title.
    return {{QStringLiteral("标题"), purchases ? QStringLiteral("购进商品明细")
                                               : QStringLiteral("销售商品明细")},
            {QStringLiteral("期间"), printPeriod()},
            {QStringLiteral("类型"), purchases ? QStringLiteral("进货数量")
                                               : QStringLiteral("销售数量")},
            {QStringLiteral("小标题"), m_label->text()}};
}

// Each window is registered under its class name and opened through showModal.
JXC_REGISTER_WINDOW(Tdwjhtj, masterdata::forms::showModal<Tdwjhtj>)
JXC_REGISTER_WINDOW(Tjhxsmx, masterdata::forms::showModal<Tjhxsmx>)
JXC_REGISTER_WINDOW(Txsphtj, masterdata::forms::showModal<Txsphtj>)

} // namespace statistics::forms
