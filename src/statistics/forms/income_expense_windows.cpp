/*
 * Defines the income and expense statistics windows: per-item totals for a period, per-month
 * totals for one year, an employee or department cross table with one column per item, and the
 * document list behind a row. Each window reads its kind and options in takeParameters, then sets
 * its title, label and rows in loadRows from the statistics queries. The summary windows hand a
 * row to the document list by writing the period, item, handler and department into shared
 * parameter slots and opening Tsrfymx by name; Tsrfymx reads the same slots back.
 */
#include "statistics/forms/income_expense_windows.h"

#include "core/formats.h"
#include "core/shared_state.h"
#include "core/window_registry.h"
#include "db/connection.h"
#include "ledgers/document_filter.h"
#include "ledgers/forms/statistics_rows.h"
#include "masterdata/forms/form_support.h"

#include <QCheckBox>
#include <QHeaderView>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace statistics::forms {

using ledgers::forms::PeriodDialogKind;
using ledgers::forms::PeriodSource;
using ledgers::forms::QueryConfig;
using ledgers::forms::QueryWindow;

namespace {

bool isIncome(IncomeExpense kind)
{
    return kind == IncomeExpense::Income;
}

QString kindText(IncomeExpense kind)
{
    // Any kind other than Income reads as 费用.
    return isIncome(kind) ? QStringLiteral("其它收入") : QStringLiteral("费用");
}

// Base for the summary windows: a list whose period is the default on first showing. detailConfig
// does not use it, because the list takes its dates from the parameters that openDetail writes.
QueryConfig statisticsConfig(const QString &title, const QString &printKey, PeriodDialogKind dialog)
{
    QueryConfig c;
    c.kind = QueryConfig::Kind::List;
    c.title = title;
    c.period = PeriodSource::FirstShowDefault;
    c.printKey = printKey;
    c.periodDialog = dialog;
    return c;
}

QueryConfig perItemConfig()
{
    QueryConfig c = statisticsConfig(QStringLiteral("其他收入费用统计"), QStringLiteral("srfytj"),
                                     PeriodDialogKind::Base);
    // 合计 sits in the code column's footer while the amount column sums.
    c.columns = {{QStringLiteral("bm"), QStringLiteral("编码"), {}, ui::DataGrid::Footer::Text,
                  QStringLiteral("合计")},
                 {QStringLiteral("mc"), QStringLiteral("名称")},
                 {QStringLiteral("je"), QStringLiteral("金额"), core::FormatAmount,
                  ui::DataGrid::Footer::Sum}};
    return c;
}

QueryConfig monthsConfig()
{
    QueryConfig c = statisticsConfig(QStringLiteral("全年收入费用统计"), QStringLiteral("lysrfytj"),
                                     PeriodDialogKind::Txzrq6);
    c.columns = {{QStringLiteral("bm"), QStringLiteral("编码"), {}, ui::DataGrid::Footer::Text,
                  QStringLiteral("合计")},
                 {QStringLiteral("mc"), QStringLiteral("名称")}};
    // je1 to je12 hold January to December and je13 the year's total, so the grid has 15 columns:
    // bm, mc, twelve months and the year.
    for (int m = 1; m <= 12; ++m) {
        c.columns << ledgers::forms::QueryColumn{QStringLiteral("je%1").arg(m),
                                                 QStringLiteral("%1月金额").arg(m),
                                                 core::FormatAmount, ui::DataGrid::Footer::Sum};
    }
    c.columns << ledgers::forms::QueryColumn{QStringLiteral("je13"), QStringLiteral("全年金额"),
                                             core::FormatAmount, ui::DataGrid::Footer::Sum};
    return c;
}

QueryConfig crossConfig(bool tree)
{
    QueryConfig c = statisticsConfig(tree ? QStringLiteral("部门收入费用")
                                          : QStringLiteral("经手人部门收入费用"),
                                     tree ? QStringLiteral("bmsrfytj") : QStringLiteral("jsrbmsrfytj"),
                                     PeriodDialogKind::Base);
    // Only the two fixed columns are configured; the item and 合计 columns are shown per run in
    // loadRows. The tree variant gets no footer text, in step with its hidden footer.
    c.columns = {{QStringLiteral("bm"), QStringLiteral("员工编码"), {},
                  tree ? ui::DataGrid::Footer::None : ui::DataGrid::Footer::Text,
                  tree ? QString() : QStringLiteral("合计")},
                 {QStringLiteral("mc"), QStringLiteral("员工名称")}};
    return c;
}

QueryConfig detailConfig()
{
    QueryConfig c;
    c.kind = QueryConfig::Kind::List;
    c.title = QStringLiteral("收入费用明细");
    c.period = PeriodSource::Parameters;
    c.printKey = QStringLiteral("srfymx");
    c.viewDocument = true;
    c.columns = {{QStringLiteral("rq"), QStringLiteral("日期"), {}, ui::DataGrid::Footer::Text,
                  QStringLiteral("合计")},
                 {QStringLiteral("djbh"), QStringLiteral("编号"), {}, ui::DataGrid::Footer::Count},
                 {QStringLiteral("djlx"), QStringLiteral("类别")},
                 {QStringLiteral("zy"), QStringLiteral("摘要")},
                 {QStringLiteral("je"), QStringLiteral("金额"), core::FormatAmount,
                  ui::DataGrid::Footer::Sum}};
    return c;
}

QString periodCaption(const QString &title, const QDate &start, const QDate &end)
{
    return ledgers::Period(start, end).caption(title);
}

QString codeName(db::Connection &conn, const char *sql, const QString &code)
{
    // An empty code skips the query and returns empty, which the label builders read as leaving
    // that part out.
    if (code.isEmpty())
        return {};
    return conn.scalar(QString::fromLatin1(sql), {code}).toString();
}

// Opens the documents behind a row.
void openDetail(IncomeExpense kind, const QDate &start, const QDate &end, const QString &item,
                const QString &handler, const QString &department)
{
    // These slots are the contract with Tsrfymx::takeParameters: 1 and 2 the dates as short date
    // text, 3 the item, 4 the handler, 5 the department, OpenMode the kind; an empty slot means
    // any.
    core::SharedState &s = core::shared();
    s.Param1 = start.toString(core::ShortDateFormat);
    s.Param2 = end.toString(core::ShortDateFormat);
    s.Param3 = item;
    s.Param4 = handler;
    s.Param5 = department;
    s.OpenMode = int(kind);
    core::windows().open(QStringLiteral("Tsrfymx"));
}

} // namespace

// ---------------------------------------------------------------------------------------

Tsrfytj::Tsrfytj(db::Connection &conn, QWidget *parent)
    : QueryWindow(conn, perItemConfig(), parent)
{
    addButton(QStringLiteral("明细"), [this] { showDetail(); });
}

void Tsrfytj::takeParameters()
{
    QueryWindow::takeParameters();
    // OpenMode picks income or expense, and the bm and mc captions follow it.
    m_kind = incomeExpenseFromMode(core::shared().OpenMode);
    grid()->setCaption(QStringLiteral("bm"), isIncome(m_kind) ? QStringLiteral("收入编码")
                                                              : QStringLiteral("费用编码"));
    grid()->setCaption(QStringLiteral("mc"), isIncome(m_kind) ? QStringLiteral("收入名称")
                                                              : QStringLiteral("费用名称"));
}

void Tsrfytj::loadRows()
{
    setWindowTitle(periodCaption(isIncome(m_kind) ? QStringLiteral("其它收入统计")
                                                  : QStringLiteral("费用支取统计"),
                                 periodStart(), periodEnd()));
    setRows(std::make_unique<ledgers::forms::StatisticsRows>(
        itemTotals(conn(), m_kind, ledgers::Period(periodStart(), periodEnd()))));
}

void Tsrfytj::showDetail()
{
    // No shown row means no current code to hand over.
    if (grid()->shownRowCount() == 0)
        return;
    // Only the item is passed; the empty handler and department let the list take any.
    openDetail(m_kind, periodStart(), periodEnd(), currentValue(QStringLiteral("bm")).toString(),
               {}, {});
    // Focus returns to the grid so keyboard work goes on from the same row.
    grid()->view()->setFocus();
}

QList<QPair<QString, QString>> Tsrfytj::printVariables() const
{
    return {{QStringLiteral("类型"), kindText(m_kind)}, {QStringLiteral("期间"), printPeriod()}};
}

// ---------------------------------------------------------------------------------------

Tlysrfytj::Tlysrfytj(db::Connection &conn, QWidget *parent)
    : QueryWindow(conn, monthsConfig(), parent)
{
    m_label = addHeaderLabel();
}

void Tlysrfytj::takeYear(const QString &startText)
{
    // A start that does not parse falls back to today less 30 days, so early in January the
    // previous year is shown.
    QDate start = core::parseShortDate(startText.trimmed());
    if (!start.isValid())
        start = today().addDays(-30);
    m_year = start.year();
    // The period always spans the whole calendar year of the start, whatever day was given.
    setPeriod(QDate(m_year, 1, 1), QDate(m_year, 12, 31));
}

void Tlysrfytj::takeParameters()
{
    QueryWindow::takeParameters();
    m_kind = incomeExpenseFromMode(core::shared().OpenMode);
    // Every opening starts on the year of today less 30 days, for everybody.
    m_handler.clear();
    m_department.clear();
    // Reduces the start the base class chose to its year and widens the period to that whole year.
    takeYear(periodStart().toString(core::ShortDateFormat));
    grid()->setCaption(QStringLiteral("bm"), isIncome(m_kind) ? QStringLiteral("收入编码")
                                                              : QStringLiteral("费用编码"));
    grid()->setCaption(QStringLiteral("mc"), isIncome(m_kind) ? QStringLiteral("收入名称")
                                                              : QStringLiteral("费用名称"));
}

// The base handling is not called: results 1 to 4 are copied into the parameters, the handler and
// department are kept trimmed, and only the start date counts for the period, since takeYear fixes
// it to the start's whole year and the end in Result2 only reaches Param2.
void Tlysrfytj::takePeriodResults(const ui::Txzrq &)
{
    core::SharedState &s = core::shared();
    s.Param1 = s.Result1;
    s.Param2 = s.Result2;
    s.Param3 = s.Result3;
    s.Param4 = s.Result4;
    m_handler = s.Result3.trimmed();
    m_department = s.Result4.trimmed();
    takeYear(s.Result1);
}

void Tlysrfytj::loadRows()
{
    setWindowTitle((isIncome(m_kind) ? QStringLiteral("其它收入统计 期间")
                                     : QStringLiteral("费用支取统计 期间"))
                   + QString::number(m_year) + QStringLiteral("年"));
    QString label;
    // Names are looked up at every load, department first, then handler; an empty code adds
    // nothing to the label.
    const QString department = codeName(conn(), "SELECT bmmc FROM bmbm WHERE bmbm = ?", m_department);
    if (!department.isEmpty())
        label += QStringLiteral("  部门：") + department;
    const QString handler = codeName(conn(), "SELECT YGMC FROM ygbm WHERE YGBM = ?", m_handler);
    if (!handler.isEmpty())
        label += QStringLiteral("  经手：") + handler;
    m_label->setText(label);
    setRows(std::make_unique<ledgers::forms::StatisticsRows>(
        monthTotals(conn(), m_kind, m_year, m_handler, m_department)));
}

QList<QPair<QString, QString>> Tlysrfytj::printVariables() const
{
    return {{QStringLiteral("类型"), kindText(m_kind)}, {QStringLiteral("期间"), printPeriod()}};
}

// ---------------------------------------------------------------------------------------

IncomeExpenseCrossWindow::IncomeExpenseCrossWindow(db::Connection &conn, bool departmentTree,
                                                   QWidget *parent)
    : QueryWindow(conn, crossConfig(departmentTree), parent)
    , m_tree(departmentTree)
{
    addButton(QStringLiteral("明细"), [this] { showDetail(); });
    if (m_tree)
        grid()->setFooterVisible(false);
}

void IncomeExpenseCrossWindow::takeParameters()
{
    QueryWindow::takeParameters();
    const core::SharedState &s = core::shared();
    // Unlike the other windows, the kind comes from Param3 as text rather than from OpenMode.
    m_kind = incomeExpenseFromKind(s.Param3);
    // Param4 equal to bm in any case groups by department, anything else by employee; the tree
    // window always groups by department.
    m_grouping = (m_tree || s.Param4.trimmed().compare(QStringLiteral("bm"), Qt::CaseInsensitive) == 0)
                     ? IncomeExpenseGrouping::Department
                     : IncomeExpenseGrouping::Employee;
    const bool byEmployee = m_grouping == IncomeExpenseGrouping::Employee;
    grid()->setCaption(QStringLiteral("bm"), byEmployee ? QStringLiteral("员工编码")
                                                        : QStringLiteral("部门编码"));
    grid()->setCaption(QStringLiteral("mc"), byEmployee ? QStringLiteral("员工名称")
                                                        : QStringLiteral("部门名称"));
}

void IncomeExpenseCrossWindow::loadRows()
{
    setWindowTitle(periodCaption(isIncome(m_kind) ? QStringLiteral("其它收入统计")
                                                  : QStringLiteral("费用统计"),
                                 periodStart(), periodEnd()));
    const ledgers::Period period(periodStart(), periodEnd());
    // The tree query takes no grouping; m_cross is kept after the load so cross() reports the
    // columns of the last run.
    m_cross = m_tree ? departmentTree(conn(), m_kind, period)
                     : crossTable(conn(), m_kind, m_grouping, period);
    setRows(std::make_unique<ledgers::forms::StatisticsRows>(m_cross.table));
    // The item columns made for this run, then 合计.
    QHeaderView *header = grid()->view()->horizontalHeader();
    // Visual positions 0 and 1 hold bm and mc; each shown column is moved right after the previous
    // one, so with items A and B the order becomes bm, mc, A, B, 合计 whatever their order in the
    // model.
    int visual = 2;
    const auto show = [&](const QString &field, const QString &title, int width) {
        grid()->setColumnVisible(field, true);
        grid()->setCaption(field, title);
        grid()->setDisplayFormat(field, core::FormatAmount);
        // No sum footer for the tree, whose footer row is hidden.
        if (!m_tree)
            grid()->setFooter(field, ui::DataGrid::Footer::Sum);
        grid()->setColumnWidth(field, width);
        const int logical = grid()->gridModel()->columnOf(field);
        // A field the model lacks gives -1 and is left unmoved.
        if (logical >= 0)
            header->moveSection(header->visualIndex(logical), visual++);
    };
    for (const ledgers::RunTimeColumns::Column &c : m_cross.columns.columns())
        show(c.field, c.title, 100);
    // 合计 always comes last and is wider than the item columns.
    show(QStringLiteral("hj"), QStringLiteral("合计"), 120);
}

void IncomeExpenseCrossWindow::showDetail()
{
    if (grid()->shownRowCount() == 0)
        return;
    const QString code = currentValue(QStringLiteral("bm")).toString();
    const bool byEmployee = m_grouping == IncomeExpenseGrouping::Employee;
    // The row's code goes to the handler or the department slot according to the grouping, the
    // other stays empty, and the empty item lists every item of that row.
    openDetail(m_kind, periodStart(), periodEnd(), {}, byEmployee ? code : QString(),
               byEmployee ? QString() : code);
    grid()->view()->setFocus();
}

QList<QPair<QString, QString>> IncomeExpenseCrossWindow::printVariables() const
{
    // 类型 prints the grouping, 收入费用 the kind.
    return {{QStringLiteral("类型"), m_grouping == IncomeExpenseGrouping::Employee ? QStringLiteral("员工")
                                                                     : QStringLiteral("部门")},
            {QStringLiteral("收入费用"), kindText(m_kind)},
            {QStringLiteral("期间"), printPeriod()}};
}

// ---------------------------------------------------------------------------------------

Tsrfymx::Tsrfymx(db::Connection &conn, QWidget *parent)
    : QueryWindow(conn, detailConfig(), parent)
{
    m_label = addHeaderLabel();
    auto *hide = new QCheckBox(QStringLiteral("不显示红冲"), this);
    // The name lets takeParameters find the box again without a member.
    hide->setObjectName(QStringLiteral("hideReversed"));
    topBar()->insertWidget(0, hide);
    // Unticked passes every row; ticked passes only rows whose hcbz is 0.
    setWindowFilter([hide](const ui::GridModel &m, int row) {
        return !hide->isChecked() || m.value(row, QStringLiteral("hcbz")).toInt() == 0;
    });
    connect(hide, &QCheckBox::toggled, this, [this] {
        // The filter is re-run over the loaded rows and the current row moves to the top.
        applyFilters();
        goFirst();
    });
}

void Tsrfymx::takeParameters()
{
    QueryWindow::takeParameters();
    const core::SharedState &s = core::shared();
    m_kind = incomeExpenseFromMode(s.OpenMode);
    m_item = s.Param3.trimmed();
    m_handler = s.Param4.trimmed();
    m_department = s.Param5.trimmed();
    // Each opening unticks the box, so every list starts with reversed documents shown.
    if (auto *hide = findChild<QCheckBox *>(QStringLiteral("hideReversed")))
        hide->setChecked(false);
}

void Tsrfymx::loadRows()
{
    setWindowTitle(periodCaption(isIncome(m_kind) ? QStringLiteral("其它收入明细")
                                                  : QStringLiteral("费用明细"),
                                 periodStart(), periodEnd()));
    QString label = (isIncome(m_kind) ? QStringLiteral("收入：") : QStringLiteral("费用："))
                    + itemName(conn(), m_kind, m_item);
    if (!m_handler.isEmpty()) {
        label += QStringLiteral("  经手：")
                 + (m_handler == ledgers::DocumentFilter::Other
                        ? m_handler
                        : codeName(conn(), "SELECT YGMC FROM ygbm WHERE YGBM = ?", m_handler));
    }
    if (!m_department.isEmpty()) {
        label += QStringLiteral("  部门：")
                 + (m_department == ledgers::DocumentFilter::Other
                        ? m_department
                        : codeName(conn(), "SELECT bmmc FROM bmbm WHERE bmbm = ?", m_department));
    }
    m_label->setText(label);
    std::vector<ui::GridModel::Row> rows;
    for (const ItemDocumentRow &r : itemDocuments(conn(), m_kind,
                                                  ledgers::Period(periodStart(), periodEnd()),
                                                  m_item, m_handler, m_department)) {
        // id and hcbz travel with each row though no configured column shows them; hcbz is what
        // the reversal box tests.
        rows.push_back({r.rq, r.djbh, r.djlx, r.zy, r.je, r.id, int(r.hcbz)});
    }
    // The field names must stay in the same order as the values pushed above.
    setRows({"rq", "djbh", "djlx", "zy", "je", "id", "hcbz"}, std::move(rows));
}

QList<QPair<QString, QString>> Tsrfymx::printVariables() const
{
    // The label's text is printed as the subtitle, so it reflects the last loadRows.
    return {{QStringLiteral("小标题"), m_label->text()},
            {QStringLiteral("收入费用"), kindText(m_kind)},
            {QStringLiteral("期间"), printPeriod()}};
}

// Registered under the names that openDetail and other callers pass to core::windows().open.
JXC_REGISTER_WINDOW(Tsrfytj, masterdata::forms::showModal<Tsrfytj>)
JXC_REGISTER_WINDOW(Tlysrfytj, masterdata::forms::showModal<Tlysrfytj>)
JXC_REGISTER_WINDOW(Tjsrbmsrfytj, masterdata::forms::showModal<Tjsrbmsrfytj>)
JXC_REGISTER_WINDOW(Tbmsrfytj, masterdata::forms::showModal<Tbmsrfytj>)
JXC_REGISTER_WINDOW(Tsrfymx, masterdata::forms::showModal<Tsrfymx>)

} // namespace statistics::forms
