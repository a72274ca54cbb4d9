/*
 * Builds the statistics windows for performance by partner or handler, collection detail,
 * receivables created per handler with their detail, and the daily receipt and payment report.
 * Each window takes a QueryConfig made by a helper below. takeParameters reads what the opener
 * left in core::shared() (Param1 to Param3, OpenMode, PeriodHandOff), and loadRows reads rows for
 * the current period and hands them to the grid. The showDetail methods write the period and the
 * current row's code into that same shared state, then open a registered window by name, so they
 * are the producers of what the detail windows' takeParameters consume.
 */
#include "ledgers/forms/performance_windows.h"

#include "core/formats.h"
#include "core/master_lookup.h"
#include "core/shared_state.h"
#include "core/window_registry.h"
#include "ledgers/forms/period_dialogs.h"
#include "ledgers/forms/statistics_rows.h"
#include "masterdata/forms/form_support.h"
#include "ui/period_dialog.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>

namespace ledgers::forms {

namespace {

using Footer = ui::DataGrid::Footer;

// A column shown with FormatAmount whose footer sums it; all money columns below are made this
// way.
QueryColumn amount(const char *field, const char *caption)
{
    return {QLatin1String(field), QString::fromUtf8(caption), core::FormatAmount, Footer::Sum};
}

// The partner variant adds the code and name filter dialog and partner detail on field bm; the
// handler variant has neither. Both have the same nine columns and differ only in the first two
// captions.
QueryConfig performanceConfig(PerformanceBy by)
{
    const bool partner = by == PerformanceBy::Partner;
    QueryConfig c;
    c.kind = QueryConfig::Kind::List;
    c.title = partner ? QStringLiteral("销售回款统计") : QStringLiteral("经手人回款统计");
    c.period = PeriodSource::FirstShowDefault;
    c.periodDialog = PeriodDialogKind::Base;
    if (partner) {
        c.filterDialog = FilterDialogKind::CodeName;
        c.partnerDetail = true;
        c.partnerField = QStringLiteral("bm");
    }
    // The code column's footer shows the text 合计 and the name column's footer counts rows.
    c.columns = {{QStringLiteral("bm"), partner ? QStringLiteral("单位编码") : QStringLiteral("业务员编码"),
                  {}, Footer::Text, QStringLiteral("合计")},
                 {QStringLiteral("mc"), partner ? QStringLiteral("单位名称") : QStringLiteral("业务员姓名"),
                  {}, Footer::Count},
                 amount("zkje", "销售金额"),
                 amount("cbje", "成本金额"),
                 amount("ml", "毛利"),
                 amount("sr", "其它收入"),
                 amount("fy", "费用"),
                 amount("lr", "利润"),
                 amount("hkje", "回款金额")};
    return c;
}

// The period comes from Parameters, that is the Param1/Param2 texts written by the opening
// window's showDetail, not from a default at first show.
QueryConfig collectionDetailConfig()
{
    QueryConfig c;
    c.kind = QueryConfig::Kind::Ledger;
    c.title = QStringLiteral("回款明细");
    c.period = PeriodSource::Parameters;
    c.viewDocument = true;
    c.columns = {{QStringLiteral("rq"), QStringLiteral("日期"), {}, Footer::Text,
                  QStringLiteral("合计")},
                 {QStringLiteral("djbh"), QStringLiteral("编号"), {}, Footer::Count},
                 {QStringLiteral("djlx"), QStringLiteral("单据类型")},
                 {QStringLiteral("zy"), QStringLiteral("摘要")},
                 amount("je", "回款金额"),
                 {QStringLiteral("dwmc"), QStringLiteral("往来单位")},
                 {QStringLiteral("mc"), QStringLiteral("账户")}};
    return c;
}

// codeField and nameField name the handler code and name columns ygbm and ygmc.
QueryConfig receivableConfig()
{
    QueryConfig c;
    c.kind = QueryConfig::Kind::List;
    c.title = QStringLiteral("当期产生应收款金额");
    c.periodCaption = true;
    c.period = PeriodSource::FirstShowDefault;
    c.periodDialog = PeriodDialogKind::Base;
    c.printKey = QStringLiteral("jsrysk");
    c.codeField = QStringLiteral("ygbm");
    c.nameField = QStringLiteral("ygmc");
    c.columns = {{QStringLiteral("ygbm"), QStringLiteral("业务员编码"), {}, Footer::Text,
                  QStringLiteral("合计")},
                 {QStringLiteral("ygmc"), QStringLiteral("业务员姓名"), {}, Footer::Count},
                 amount("je", "当期应收款")};
    return c;
}

QueryConfig receivableDetailConfig()
{
    QueryConfig c;
    c.kind = QueryConfig::Kind::Ledger;
    c.title = QStringLiteral("应收款明细");
    c.periodCaption = true;
    c.period = PeriodSource::Parameters;
    c.viewDocument = true;
    c.printKey = QStringLiteral("jsrysmxz");
    c.columns = {{QStringLiteral("rq"), QStringLiteral("日期"), {}, Footer::Text,
                  QStringLiteral("合计")},
                 {QStringLiteral("djbh"), QStringLiteral("编号"), {}, Footer::Count},
                 {QStringLiteral("djlx"), QStringLiteral("单据类型")},
                 {QStringLiteral("zy"), QStringLiteral("摘要")},
                 amount("zjje", "增加金额"),
                 amount("jsje", "减少金额"),
                 {QStringLiteral("dwmc"), QStringLiteral("往来单位")}};
    return c;
}

// Only the operator column is fixed here; the account and total columns are set up at each load by
// Tsfkrb::loadRows.
QueryConfig dailyReportConfig()
{
    QueryConfig c;
    c.kind = QueryConfig::Kind::Ledger;
    c.title = QStringLiteral("收付款日报");
    c.period = PeriodSource::FirstShowDefault;
    c.periodDialog = PeriodDialogKind::Txzrq5;
    c.printKey = QStringLiteral("sfkrb");
    c.codeField = QStringLiteral("name");
    c.columns = {{QStringLiteral("name"), QStringLiteral("制单员"), {}, Footer::Text,
                  QStringLiteral("合计")}};
    return c;
}

// "<title>  期间：<start>至<end>", the captions of the business statistics.
QString statisticsCaption(const QString &title, const QDate &start, const QDate &end)
{
    // Period supplies the start and end texts in its own format, so this caption matches the other
    // period texts.
    const Period p(start, end);
    return title + QStringLiteral("  期间：") + p.startText() + QStringLiteral("至") + p.endText();
}

} // namespace

// ---------------------------------------------------------------------------------------

PerformanceWindow::PerformanceWindow(db::Connection &conn, PerformanceBy by, QWidget *parent)
    : QueryWindow(conn, performanceConfig(by), parent)
    , m_by(by)
{
    // The box is inserted at position 0 so it sits first in the top bar.
    m_nonZero = new QCheckBox(QStringLiteral("只显示不为0"), this);
    topBar()->insertWidget(0, m_nonZero);
    connect(m_nonZero, &QCheckBox::toggled, this, [this](bool on) {
        if (!on) {
            setWindowFilter({});
        } else {
            // A row stays when any of the seven amount fields is non-zero. For example, a row with
            // only hkje = 50 is shown, and a row whose amounts are all 0 is hidden.
            setWindowFilter([](const ui::GridModel &m, int row) {
                for (const char *f : {"zkje", "cbje", "ml", "sr", "fy", "lr", "hkje"}) {
                    if (m.value(row, QLatin1String(f)).toDouble() != 0)
                        return true;
                }
                return false;
            });
        }
        // Called after each filter change, whether it was set or cleared.
        goFirst();
    });
    // The button is kept because loadRows shows it only in variant 2.
    m_detail = addButton(QStringLiteral("回款明细"), [this] { showDetail(); });
}

void PerformanceWindow::takeParameters()
{
    QueryWindow::takeParameters();
    // OpenMode 2 gives the collection variant; any other value gives variant 1, the full
    // statistics.
    m_variant = core::shared().OpenMode == 2 ? 2 : 1;
    // The caption depends on the variant, so it is drawn only after the variant is set.
    showCaption();
}

void PerformanceWindow::takePeriodResults(const ui::Txzrq &dialog)
{
    // After a new period is accepted, the caption is redrawn with the new dates.
    QueryWindow::takePeriodResults(dialog);
    showCaption();
}

void PerformanceWindow::showCaption()
{
    const bool partner = m_by == PerformanceBy::Partner;
    const bool all = m_variant == 1;
    const QString title = partner ? (all ? QStringLiteral("单位经营统计") : QStringLiteral("单位回款统计"))
                                  : (all ? QStringLiteral("业务员业绩查询")
                                         : QStringLiteral("业务员回款查询"));
    setWindowTitle(statisticsCaption(title, periodStart(), periodEnd()));
}

void PerformanceWindow::loadRows()
{
    // toggled fires only on a change. Unchecking first clears the filter, and checking again after
    // the new rows are in place makes sure the non-zero filter runs on them even if the box was
    // checked before.
    m_nonZero->setChecked(false);
    setRows(std::make_unique<StatisticsRows>(
        readPerformance(conn(), m_by, Period(periodStart(), periodEnd())).table));
    // In variant 2 only code, name and hkje stay visible.
    for (const char *f : {"zkje", "cbje", "ml", "sr", "fy", "lr"})
        grid()->setColumnVisible(QLatin1String(f), m_variant == 1);
    m_detail->setVisible(m_variant == 2);
    m_nonZero->setChecked(true);
}

void PerformanceWindow::activateRow()
{
    // A double click or Enter opens the detail only in variant 2, where the 回款明细 button is shown.
    if (m_variant == 2)
        showDetail();
}

void PerformanceWindow::showDetail()
{
    // With no rows shown there is no current code to hand on.
    if (grid()->shownRowCount() == 0)
        return;
    core::SharedState &s = core::shared();
    // Param1 and Param2 carry the period and Param3 the bm of the current row. The detail window
    // reads them in its takeParameters.
    s.Param1 = Period(periodStart(), periodEnd()).startText();
    s.Param2 = Period(periodStart(), periodEnd()).endText();
    s.Param3 = currentValue(QStringLiteral("bm")).toString();
    if (m_by == PerformanceBy::Partner) {
        core::windows().open(QStringLiteral("Tdwhkmxz"));
    } else {
        // OpenMode 1 makes the opened collection detail the handler variant. Afterwards it is set
        // back to this window's variant so the shared value matches this window again.
        s.OpenMode = 1;
        core::windows().open(QStringLiteral("Tjsrhkmxz"));
        s.OpenMode = m_variant;
    }
    // Focus goes back to the grid after the detail window returns.
    grid()->view()->setFocus();
}

QString PerformanceWindow::printKey() const
{
    // Four print layouts: one per grouping and variant.
    if (m_by == PerformanceBy::Partner)
        return m_variant == 1 ? QStringLiteral("dwhktj1") : QStringLiteral("dwhktj2");
    return m_variant == 1 ? QStringLiteral("jsrhktj1") : QStringLiteral("jsrhktj2");
}

QList<QPair<QString, QString>> PerformanceWindow::printVariables() const
{
    // For handlers the printed titles (经营统计 / 回款统计) differ from the window caption (业绩查询 / 回款查询).
    const bool partner = m_by == PerformanceBy::Partner;
    const bool all = m_variant == 1;
    const QString title = partner ? (all ? QStringLiteral("单位经营统计") : QStringLiteral("单位回款统计"))
                                  : (all ? QStringLiteral("业务员经营统计")
                                         : QStringLiteral("业务员回款统计"));
    return {{QStringLiteral("标题"), title}, {QStringLiteral("期间"), printPeriod()}};
}

bool PerformanceWindow::runCodeNameFilter(CodeNameFilter &filter)
{
    // When the base filter is not applied, the non-zero box keeps its state.
    if (!QueryWindow::runCodeNameFilter(filter))
        return false;
    // The code and name filter takes the place of the zero filter: the box says so.
    m_nonZero->setChecked(false);
    return true;
}

// ---------------------------------------------------------------------------------------

CollectionDetailWindow::CollectionDetailWindow(db::Connection &conn, bool byPartner,
                                               QWidget *parent)
    : QueryWindow(conn, collectionDetailConfig(), parent)
    , m_byPartner(byPartner)
{
    // The label above the grid names the partner or the person the detail is for.
    m_label = addHeaderLabel();
    // The handler and operator detail has the pop-up menu of the lists (filter row, export).
    if (!byPartner)
        grid()->addListMenu();
}

void CollectionDetailWindow::takeParameters()
{
    QueryWindow::takeParameters();
    const core::SharedState &s = core::shared();
    // m_who is the code or name handed in Param3, trimmed.
    m_who = s.Param3.trimmed();
    // Partner detail is always variant 1. Otherwise OpenMode is clamped to 1..4 because it indexes
    // the four-entry arrays below: for example OpenMode 0 gives 1 and OpenMode 7 gives 4.
    m_variant = m_byPartner ? 1 : std::clamp(s.OpenMode, 1, 4);
    const Period period(periodStart(), periodEnd());
    if (m_byPartner) {
        setWindowTitle(QStringLiteral("回款明细"));
        m_label->clear();
        if (!m_who.isEmpty()) {
            // The partner name is looked up in wldw by bm. The label stays empty when no code was
            // handed or none is found.
            if (const auto found = core::lookupCodeName(conn(), QStringLiteral("wldw"), m_who,
                                                        QStringLiteral("bm")))
                m_label->setText(QStringLiteral("单位名称：") + found->name);
        }
        grid()->setCaption(QStringLiteral("je"), QStringLiteral("回款金额"));
        return;
    }
    // Variants 2 and 3 share the caption 收款员收款明细 and the amount caption 收款金额.
    static const char *const captions[] = {"业务员回款明细", "收款员收款明细", "收款员收款明细",
                                           "付款明细"};
    static const char *const amounts[] = {"回款金额", "收款金额", "收款金额", "付款金额"};
    setWindowTitle(QString::fromUtf8(captions[m_variant - 1]) + QLatin1Char(' ')
                   + period.periodText());
    grid()->setCaption(QStringLiteral("je"), QString::fromUtf8(amounts[m_variant - 1]));
    if (m_variant == 1) {
        // An empty code or StatisticsTable::Other shows Other itself. Any other code is looked up
        // in ygbm, and the code is shown when no name is found.
        QString name = StatisticsTable::Other;
        if (m_who.compare(StatisticsTable::Other) != 0 && !m_who.isEmpty()) {
            const auto found =
                core::lookupCodeName(conn(), QStringLiteral("ygbm"), m_who, QStringLiteral("bm"));
            name = found ? found->name : m_who;
        }
        m_label->setText(QStringLiteral("业务员：") + name);
    } else if (m_variant == 4) {
        // For variants 2 to 4, m_who is shown as handed, without a lookup.
        m_label->setText(QStringLiteral("付款：") + m_who);
    } else {
        m_label->setText(QStringLiteral("收款员：") + m_who);
    }
}

void CollectionDetailWindow::loadRows()
{
    // Indexed by m_variant - 1: 1 handler, 2 sales operator, 3 retail operator, 4 purchase
    // operator.
    static const CollectionPerson persons[] = {CollectionPerson::Handler,
                                               CollectionPerson::SalesOperator,
                                               CollectionPerson::RetailOperator,
                                               CollectionPerson::PurchaseOperator};
    const CollectionPerson person =
        m_byPartner ? CollectionPerson::Partner : persons[m_variant - 1];
    std::vector<ui::GridModel::Row> rows;
    for (const CollectionRow &r :
         readCollections(conn(), person, m_who, Period(periodStart(), periodEnd()))) {
        // id, hcbz (as int) and sfje ride along in each row although the config gives them no
        // columns.
        rows.push_back({r.rq, r.djbh, r.djlx, r.zy, r.je, r.dwmc, r.mc, r.id, int(r.hcbz),
                        r.sfje});
    }
    // The field names must follow the order of the values pushed above, one name for each value.
    setRows({QStringLiteral("rq"), QStringLiteral("djbh"), QStringLiteral("djlx"),
             QStringLiteral("zy"), QStringLiteral("je"), QStringLiteral("dwmc"),
             QStringLiteral("mc"), QStringLiteral("id"), QStringLiteral("hcbz"),
             QStringLiteral("sfje")},
            std::move(rows));
}

QList<QPair<QString, QString>> CollectionDetailWindow::printVariables() const
{
    // The partner detail prints its own period text instead of printPeriod().
    if (m_byPartner) {
        // The period as the statistics it was opened from shows it.
        const Period p(periodStart(), periodEnd());
        return {{QStringLiteral("小标题"), m_label->text()},
                {QStringLiteral("期间"),
                 QStringLiteral("期间：") + p.startText() + QStringLiteral("至") + p.endText()}};
    }
    // Indexed by variant as captions is; only variant 1 prints the staff type 业务员.
    static const char *const kinds[] = {"回款", "收款", "收款", "付款"};
    return {{QStringLiteral("类型"), QString::fromUtf8(kinds[m_variant - 1])},
            {QStringLiteral("员工类型"), m_variant == 1 ? QStringLiteral("业务员") : QString()},
            {QStringLiteral("期间"), printPeriod()},
            {QStringLiteral("小标题"), m_label->text()}};
}

// ---------------------------------------------------------------------------------------

Tjsrysk::Tjsrysk(db::Connection &conn, QWidget *parent)
    : QueryWindow(conn, receivableConfig(), parent)
{
    // The 明细 button opens the current handler's receivable detail.
    addButton(QStringLiteral("明细"), [this] { showDetail(); });
}

void Tjsrysk::loadRows()
{
    // The statistics table read for the period becomes the grid's rows through StatisticsRows.
    setRows(std::make_unique<StatisticsRows>(
        readReceivableCreated(conn(), Period(periodStart(), periodEnd())).table));
}

void Tjsrysk::showDetail()
{
    // With no rows shown there is no current handler to hand on.
    if (grid()->shownRowCount() == 0)
        return;
    core::SharedState &s = core::shared();
    const Period p(periodStart(), periodEnd());
    s.Param1 = p.startText();
    s.Param2 = p.endText();
    // Param3 gets the ygbm of the current row, which Tjsrysmxz::takeParameters reads back.
    s.Param3 = currentValue(QStringLiteral("ygbm")).toString();
    core::windows().open(QStringLiteral("Tjsrysmxz"));
    grid()->view()->setFocus();
}

// ---------------------------------------------------------------------------------------

Tjsrysmxz::Tjsrysmxz(db::Connection &conn, QWidget *parent)
    : QueryWindow(conn, receivableDetailConfig(), parent)
{
    // Gives this detail the list pop-up menu.
    grid()->addListMenu();
}

void Tjsrysmxz::takeParameters()
{
    QueryWindow::takeParameters();
    // The handler code handed by Tjsrysk::showDetail in Param3, trimmed.
    m_handler = core::shared().Param3.trimmed();
}

void Tjsrysmxz::loadRows()
{
    std::vector<ui::GridModel::Row> rows;
    for (const ReceivableRow &r :
         readReceivableDetail(conn(), m_handler, Period(periodStart(), periodEnd()))) {
        // The eleven values follow the order of the field names passed to setRows below.
        rows.push_back({r.rq, r.djbh, r.djlx, r.zy, r.zjje, r.jsje, r.dwmc, r.id, int(r.hcbz),
                        r.je, r.sfje});
    }
    setRows({QStringLiteral("rq"), QStringLiteral("djbh"), QStringLiteral("djlx"),
             QStringLiteral("zy"), QStringLiteral("zjje"), QStringLiteral("jsje"),
             QStringLiteral("dwmc"), QStringLiteral("id"), QStringLiteral("hcbz"),
             QStringLiteral("je"), QStringLiteral("sfje")},
            std::move(rows));
}

// ---------------------------------------------------------------------------------------

Tsfkrb::Tsfkrb(db::Connection &conn, QWidget *parent)
    : QueryWindow(conn, dailyReportConfig(), parent)
{
    // The daily report has no use for this box, so it is hidden.
    hideReversedBox()->hide();
    // Centres every column header.
    grid()->view()->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    addButton(QStringLiteral("明细"), [this] { showDetail(); });
}

void Tsfkrb::takeParameters()
{
    // Read before the base call, so the choice below uses the flag as the opener left it.
    const bool handed = core::shared().PeriodHandOff;
    QueryWindow::takeParameters();
    // An opening from the menu starts with the sales kind; a period handed on purpose
    // comes with its kind.
    const int kind = handed ? core::shared().Param3.trimmed().toInt() : 1;
    // Param3 "2" gives Retail and "3" gives Purchases. Anything else, including text that is no
    // number (toInt gives 0), gives Sales.
    m_kind = kind == 2 ? DailyReportKind::Retail
                       : kind == 3 ? DailyReportKind::Purchases : DailyReportKind::Sales;
    showCaption();
}

void Tsfkrb::takePeriodResults(const ui::Txzrq &dialog)
{
    QueryWindow::takePeriodResults(dialog);
    core::SharedState &s = core::shared();
    // The kind chosen in the Txzrq5 dialog comes back in Result3 and is copied to Param3 so the
    // shared kind follows the dialog.
    s.Param3 = s.Result3;
    const int kind = s.Result3.trimmed().toInt();
    m_kind = kind == 2 ? DailyReportKind::Retail
                       : kind == 3 ? DailyReportKind::Purchases : DailyReportKind::Sales;
    showCaption();
}

void Tsfkrb::showCaption()
{
    const QString title = m_kind == DailyReportKind::Purchases ? QStringLiteral("付款日报")
                                                               : QStringLiteral("收款日报");
    setWindowTitle(Period(periodStart(), periodEnd()).caption(title));
}

void Tsfkrb::loadRows()
{
    // The report carries both the table and the account columns built for this period and kind.
    const DailyReport report = readDailyReport(conn(), m_kind, Period(periodStart(), periodEnd()));
    setRows(std::make_unique<StatisticsRows>(report.table));
    // The columns made for this load: every account in code order, then 合计.
    ui::DataGrid *g = grid();
    QStringList shown;
    // Each account column gets its title from the report.
    for (const RunTimeColumns::Column &c : report.accounts.columns()) {
        shown << c.field;
        g->setCaption(c.field, c.title);
    }
    // A non-negative blankAccount marks the measure for documents with no account, captioned 无账户.
    if (report.blankAccount >= 0) {
        const QString field = report.table.measureField(report.blankAccount);
        shown << field;
        g->setCaption(field, QStringLiteral("无账户"));
    }
    shown << QStringLiteral("hj");
    g->setCaption(QStringLiteral("hj"), QStringLiteral("合计"));
    QHeaderView *header = g->view()->horizontalHeader();
    // visual starts at 1 so the operator column stays first. For example, accounts A and B, then
    // 无账户 and hj take visual places 1 to 4 in that order.
    int visual = 1;
    for (const QString &f : std::as_const(shown)) {
        g->setColumnVisible(f, true);
        g->setDisplayFormat(f, core::FormatAmount);
        g->setFooter(f, Footer::Sum);
        g->setColumnWidth(f, 120);
        const int logical = g->gridModel()->columnOf(f);
        // A field missing from the model does not take up a place.
        if (logical >= 0)
            header->moveSection(header->visualIndex(logical), visual++);
    }
    // The fields shown in this load are kept for later use.
    m_accountFields = shown;
}

void Tsfkrb::showDetail()
{
    // With no rows shown there is no current operator to hand on.
    if (grid()->shownRowCount() == 0)
        return;
    core::SharedState &s = core::shared();
    const Period p(periodStart(), periodEnd());
    s.Param1 = p.startText();
    s.Param2 = p.endText();
    s.Param3 = currentValue(QStringLiteral("name")).toString();
    // int(m_kind) + 1 picks the collection detail variant. printVariables indexes its three
    // subtitles by int(m_kind) - 1, so the kinds give OpenMode 2 to 4: sales operator, retail
    // operator, purchase operator.
    s.OpenMode = int(m_kind) + 1;
    core::windows().open(QStringLiteral("Tjsrhkmxz"));
    grid()->view()->setFocus();
}

QList<QPair<QString, QString>> Tsfkrb::printVariables() const
{
    // Indexed by int(m_kind) - 1: sales, retail and purchase documents, in that order.
    static const char *const subtitles[] = {"销售单、销售退货单、收款单", "POS零售单、零售退货单",
                                            "进货单、进货退货单、付款单"};
    return {{QStringLiteral("期间"), printPeriod()},
            {QStringLiteral("小标题"), QString::fromUtf8(subtitles[int(m_kind) - 1])},
            {QStringLiteral("类型"), m_kind == DailyReportKind::Purchases ? QStringLiteral("付款")
                                                                         : QStringLiteral("收款")}};
}

// Registers each window under its name so core::windows().open can open it by that name, shown
// modally through showModal.
JXC_REGISTER_WINDOW(Tdwhktj, masterdata::forms::showModal<Tdwhktj>)
JXC_REGISTER_WINDOW(Tjsrhktj, masterdata::forms::showModal<Tjsrhktj>)
JXC_REGISTER_WINDOW(Tdwhkmxz, masterdata::forms::showModal<Tdwhkmxz>)
JXC_REGISTER_WINDOW(Tjsrhkmxz, masterdata::forms::showModal<Tjsrhkmxz>)
JXC_REGISTER_WINDOW(Tjsrysk, masterdata::forms::showModal<Tjsrysk>)
JXC_REGISTER_WINDOW(Tjsrysmxz, masterdata::forms::showModal<Tjsrysmxz>)
JXC_REGISTER_WINDOW(Tsfkrb, masterdata::forms::showModal<Tsfkrb>)

} // namespace ledgers::forms
