/*
 * Builds three receivable query windows on QueryWindow: overdue sales (Tcqys), the customer
 * dealings analysis of a period (Twlfx), and one document window that serves either the settlement
 * or the invoicing query, chosen by DocumentQueryKind. Each window's QueryConfig sets its title,
 * print key, columns and footers. Its loadRows reads records from the database and hands them to
 * setRows as rows whose values follow the names given there. Twlfx and DocumentQueryWindow then
 * narrow the shown rows with a window filter driven by radio buttons or combo boxes, which each
 * reload sets back to a fixed choice.
 */
#include "ledgers/forms/partner_analysis_windows.h"

#include "core/formats.h"
#include "core/numeric.h"
#include "core/shared_state.h"
#include "core/window_registry.h"
#include "ledgers/forms/partner_windows.h"
#include "masterdata/forms/form_support.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>

namespace ledgers::forms {

namespace {

using Footer = ui::DataGrid::Footer;

// The rows also carry id, djlx and dwbm, which have no column of their own.
QueryConfig overdueConfig()
{
    QueryConfig c;
    c.kind = QueryConfig::Kind::List;
    c.title = QStringLiteral("超期应收款查询");
    c.printKey = QStringLiteral("cqys");
    c.partnerChooser = true;
    c.viewDocument = true;
    c.codeField = QStringLiteral("djbh");
    c.nameField = QStringLiteral("dwmc");
    c.columns = {{QStringLiteral("rq"), QStringLiteral("日期"), {}, Footer::Text,
                  QStringLiteral("合计")},
                 {QStringLiteral("djbh"), QStringLiteral("编号"), {}, Footer::Count},
                 {QStringLiteral("dwmc"), QStringLiteral("往来单位")},
                 {QStringLiteral("je"), QStringLiteral("销售金额"), core::FormatAmount, Footer::Sum},
                 {QStringLiteral("ysje"), QStringLiteral("已付金额"), core::FormatAmount,
                  Footer::Sum},
                 {QStringLiteral("ye"), QStringLiteral("未付金额"), core::FormatAmount, Footer::Sum},
                 {QStringLiteral("skrq"), QStringLiteral("收款期限")}};
    return c;
}

QueryConfig dealingsConfig()
{
    QueryConfig c;
    c.kind = QueryConfig::Kind::List;
    c.title = QStringLiteral("客户往来分析");
    c.periodCaption = true;
    c.period = PeriodSource::FirstShowDefault;
    c.periodDialog = PeriodDialogKind::Base;
    c.printKey = QStringLiteral("wlfx");
    c.partnerChooser = true;
    c.partnerDetail = true;
    c.codeField = QStringLiteral("dwbm");
    c.nameField = QStringLiteral("dwmc");
    c.columns = {{QStringLiteral("dwbm"), QStringLiteral("单位编码"), {}, Footer::Text,
                  QStringLiteral("合计")},
                 {QStringLiteral("dwmc"), QStringLiteral("单位名称"), {}, Footer::Count},
                 {QStringLiteral("xsje"), QStringLiteral("销售金额"), QStringLiteral("#.##"),
                  Footer::Sum},
                 {QStringLiteral("hkje"), QStringLiteral("回款金额"), QStringLiteral("#.##"),
                  Footer::Sum},
                 {QStringLiteral("ysk"), QStringLiteral("应收款"), core::FormatAmount, Footer::Sum},
                 {QStringLiteral("yfk"), QStringLiteral("应付款"), core::FormatAmount, Footer::Sum},
                 {QStringLiteral("ysksx"), QStringLiteral("应收上限"), core::FormatAmount},
                 {QStringLiteral("zz"), QStringLiteral("超应收上限")}};
    return c;
}

QueryConfig documentQueryConfig(DocumentQueryKind kind)
{
    const bool settlement = kind == DocumentQueryKind::Settlement;
    QueryConfig c;
    c.kind = QueryConfig::Kind::List;
    // The doubled word is the window's own caption.
    c.title = settlement ? QStringLiteral("单据结算查询查询") : QStringLiteral("销售开票查询查询");
    c.periodCaption = true;
    c.period = PeriodSource::FirstShowDefault;
    c.periodDialog = PeriodDialogKind::Base;
    c.printKey = settlement ? QStringLiteral("djjscx") : QStringLiteral("kpcx");
    c.partnerChooser = true;
    c.viewDocument = true;
    c.codeField = QStringLiteral("djbh");
    c.nameField = QStringLiteral("dwmc");
    if (settlement) {
        c.columns = {{QStringLiteral("rq"), QStringLiteral("日期"), {}, Footer::Text,
                      QStringLiteral("合计")},
                     {QStringLiteral("djlx"), QStringLiteral("单据类型")},
                     {QStringLiteral("djbh"), QStringLiteral("编号"), {}, Footer::Count},
                     {QStringLiteral("dwmc"), QStringLiteral("往来单位")},
                     {QStringLiteral("zy"), QStringLiteral("摘要")},
                     {QStringLiteral("je"), QStringLiteral("金额"), core::FormatAmount, Footer::Sum},
                     {QStringLiteral("ye"), QStringLiteral("未结算金额"), core::FormatAmount,
                      Footer::Sum},
                     {QStringLiteral("ygmc"), QStringLiteral("经手人")}};
    } else {
        // The invoicing columns have no footer settings, and the constructor hides the footer row
        // for this kind.
        c.columns = {{QStringLiteral("rq"), QStringLiteral("日期")},
                     {QStringLiteral("djlx"), QStringLiteral("单据类型")},
                     {QStringLiteral("djbh"), QStringLiteral("编号")},
                     {QStringLiteral("dwmc"), QStringLiteral("往来单位")},
                     {QStringLiteral("zy"), QStringLiteral("摘要")},
                     {QStringLiteral("je"), QStringLiteral("总金额"), core::FormatAmount},
                     {QStringLiteral("kpje"), QStringLiteral("已开票金额"), core::FormatAmount},
                     {QStringLiteral("wkpje"), QStringLiteral("未开票金额"), core::FormatAmount}};
    }
    return c;
}

// An empty label adds only the box. Items keep their order, so a box's current index is what
// filterChanged and the filter enums read.
QComboBox *addChoice(QHBoxLayout *bar, QWidget *parent, const QString &label,
                     const QStringList &items)
{
    if (!label.isEmpty())
        bar->addWidget(new QLabel(label, parent));
    auto *box = new QComboBox(parent);
    box->addItems(items);
    bar->addWidget(box);
    return box;
}

} // namespace

// ---------------------------------------------------------------------------------------

Tcqys::Tcqys(db::Connection &conn, QWidget *parent)
    : QueryWindow(conn, overdueConfig(), parent)
{
}

void Tcqys::loadRows()
{
    // Overdue is judged against the business date, or today() when none is set.
    QDate business = core::shared().BusinessDate;
    if (!business.isValid())
        business = today();
    std::vector<ui::GridModel::Row> rows;
    for (const OverdueSale &s : readOverdueSales(conn(), business)) {
        // The values must follow the names passed to setRows below.
        rows.push_back({s.id, s.rq, s.djlx, s.djbh, s.dwbm, s.dwmc, s.je, s.ysje, s.ye, s.skrq});
    }
    setRows({QStringLiteral("id"), QStringLiteral("rq"), QStringLiteral("djlx"),
             QStringLiteral("djbh"), QStringLiteral("dwbm"), QStringLiteral("dwmc"),
             QStringLiteral("je"), QStringLiteral("ysje"), QStringLiteral("ye"),
             QStringLiteral("skrq")},
            std::move(rows));
}

// ---------------------------------------------------------------------------------------

Twlfx::Twlfx(db::Connection &conn, QWidget *parent)
    : QueryWindow(conn, dealingsConfig(), parent)
{
    // The callback receives the chosen radio's index: 0 全部, 1 金额为0, 2 金额不为0, as amountFilterChosen
    // reads them.
    m_radios = addAmountRadios(this, topBar(), [this](int id) { amountFilterChosen(id); });
    grid()->gridModel()->setValueText(QStringLiteral("zz"), [](const QVariant &v) {
        return v.toInt() != 0 ? QStringLiteral("√") : QString();
    });
    addButton(QStringLiteral("往来明细"), [this] { showLedger(); });
}

void Twlfx::amountFilterChosen(int index)
{
    if (index == 0) {
        setWindowFilter({});
    } else {
        // The amount filters look at the sales of the period, not at the balance.
        const bool zero = index == 1;
        // xsje is rounded to 2 places before the test. Example: 0.004 becomes 0 and is shown under
        // 金额为0, while 12.5 falls under 金额不为0.
        setWindowFilter([zero](const ui::GridModel &m, int row) {
            const bool isZero =
                core::roundTo(m.value(row, QStringLiteral("xsje")).toDouble(), 2) == 0;
            return isZero == zero;
        });
    }
    // Goes to the first row that passes the new filter.
    goFirst();
}

void Twlfx::loadRows()
{
    // Checking 全部 before the rows are replaced makes the later check of 金额不为0 a real change of
    // state, even when that radio was already on.
    m_radios.at(0)->setChecked(true);
    std::vector<ui::GridModel::Row> rows;
    for (const PartnerDealings &d : readPartnerDealings(conn(), Period(periodStart(), periodEnd()))) {
        // qmys and qmyf are loaded with the rows but have no column.
        rows.push_back({d.dwbm, d.dwmc, d.xsje, d.hkje, d.ysk, d.yfk, d.ysksx, int(d.overLimit),
                        d.qmys, d.qmyf});
    }
    setRows({QStringLiteral("dwbm"), QStringLiteral("dwmc"), QStringLiteral("xsje"),
             QStringLiteral("hkje"), QStringLiteral("ysk"), QStringLiteral("yfk"),
             QStringLiteral("ysksx"), QStringLiteral("zz"), QStringLiteral("qmys"),
             QStringLiteral("qmyf")},
            std::move(rows));
    // After a computation the partners with sales of the period are shown.
    m_radios.at(2)->setChecked(true);
}

bool Twlfx::askPeriod()
{
    // Uses the same period dialog as the partner ledger windows; true means the period was
    // accepted.
    return askPartnerLedgerPeriod(this);
}

void Twlfx::showLedger()
{
    if (grid()->shownRowCount() == 0)
        return;
    // The partner is read before the dialog opens; 取消 in the dialog opens no ledger.
    const QString partner = currentValue(QStringLiteral("dwbm")).toString();
    if (askPeriod())
        openPartnerLedger(partner, StatementDetail);
    grid()->view()->setFocus();
}

// ---------------------------------------------------------------------------------------

DocumentQueryWindow::DocumentQueryWindow(db::Connection &conn, DocumentQueryKind kind,
                                         QWidget *parent)
    : QueryWindow(conn, documentQueryConfig(kind), parent)
    , m_kind(kind)
{
    const bool settlement = kind == DocumentQueryKind::Settlement;
    auto *bar = new QHBoxLayout;
    if (settlement) {
        // After 全部, the items are meant to line up with documentQueryTypes(kind); filterChanged
        // maps index i to entry i-1.
        m_type = addChoice(bar, this, QStringLiteral("单据类型："),
                           {QStringLiteral("全部"), QStringLiteral("进货单"),
                            QStringLiteral("进货退货单"), QStringLiteral("销售单"),
                            QStringLiteral("销售退货单"), QStringLiteral("委托结算单")});
        m_open = addChoice(bar, this, QStringLiteral("结算类型："),
                           {QStringLiteral("全部"), QStringLiteral("未完成结算的单据"),
                            QStringLiteral("已完成结算的单据")});
    } else {
        // The invoicing kind creates no type box; the loops below and filterChanged test m_type
        // before using it.
        m_open = addChoice(bar, this, QStringLiteral("结算类型："),
                           {QStringLiteral("全部"), QStringLiteral("未开完票单据"),
                            QStringLiteral("已开完票单据")});
        grid()->setFooterVisible(false);
    }
    m_reversal = addChoice(bar, this, QStringLiteral("红冲类型："),
                           {QStringLiteral("全部"), QStringLiteral("未红冲的单据"),
                            QStringLiteral("已红冲的单据")});
    bar->addStretch(1);
    topBar()->addLayout(bar);
    // Each box that exists re-filters when it changes; loadRows blocks these signals while it
    // resets the boxes.
    for (QComboBox *box : {m_type, m_open, m_reversal}) {
        if (box)
            connect(box, &QComboBox::currentIndexChanged, this, [this] { filterChanged(); });
    }
    // Model row numbers match positions in m_docs because loadRows builds both in the same order;
    // a row past the end of m_docs is always shown.
    setWindowFilter([this](const ui::GridModel &, int row) {
        return size_t(row) >= m_docs.size() || m_filter.matches(m_kind, m_docs[size_t(row)]);
    });
}

void DocumentQueryWindow::filterChanged()
{
    // Example: 销售单 is index 3, so the type is entry 2 of documentQueryTypes(kind); a missing entry
    // gives 0, just as 全部 does.
    m_filter.type = m_type && m_type->currentIndex() > 0
                        ? documentQueryTypes(m_kind).value(m_type->currentIndex() - 1)
                        : 0;
    // The index is cast straight to the enum, so the items must stay in the order 全部, not
    // finished, finished.
    m_filter.open = DocumentQueryFilter::Open(m_open->currentIndex());
    m_filter.reversal = DocumentQueryFilter::Reversal(m_reversal->currentIndex());
    // Re-runs the window filter over the rows already loaded, without reading from the database
    // again.
    applyFilters();
    goFirst();
}

void DocumentQueryWindow::loadRows()
{
    // Every showing and every 期间 starts with all rows.
    for (QComboBox *box : {m_type, m_open, m_reversal}) {
        if (box) {
            // Signals are blocked so resetting a box does not run filterChanged against the old
            // documents before the new ones are read.
            const QSignalBlocker blocker(box);
            box->setCurrentIndex(0);
        }
    }
    // The cleared filter matches the boxes just set back to 全部.
    m_filter = {};
    // Kept as the source the window filter tests each row against.
    m_docs = readQueryDocuments(conn(), m_kind, Period(periodStart(), periodEnd()));
    std::vector<ui::GridModel::Row> rows;
    rows.reserve(m_docs.size());
    for (const QueryDocument &d : m_docs) {
        rows.push_back({d.id, d.rq, d.djlx, d.djbh, int(d.hcbz), d.dwbm, d.dwmc, d.je, d.ye,
                        d.kpje, d.wkpje, d.zy, d.jsr, d.ygmc});
    }
    setRows({QStringLiteral("id"), QStringLiteral("rq"), QStringLiteral("djlx"),
             QStringLiteral("djbh"), QStringLiteral("hcbz"), QStringLiteral("dwbm"),
             QStringLiteral("dwmc"), QStringLiteral("je"), QStringLiteral("ye"),
             QStringLiteral("kpje"), QStringLiteral("wkpje"), QStringLiteral("zy"),
             QStringLiteral("jsr"), QStringLiteral("ygmc")},
            std::move(rows));
}

// Each window is registered under its class name and shown modally.
JXC_REGISTER_WINDOW(Tcqys, masterdata::forms::showModal<Tcqys>)
JXC_REGISTER_WINDOW(Twlfx, masterdata::forms::showModal<Twlfx>)
JXC_REGISTER_WINDOW(Tdjjscx, masterdata::forms::showModal<Tdjjscx>)
JXC_REGISTER_WINDOW(Tkpcx, masterdata::forms::showModal<Tkpcx>)

} // namespace ledgers::forms
