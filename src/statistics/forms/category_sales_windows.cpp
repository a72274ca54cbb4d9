/*
 * Two windows for sales per group. Tfldqtj lists the group rows of CategorySales for the kind
 * given in OpenMode, and Tfldqtj1 lists the entities of one group. They share one static hand-off:
 * Tfldqtj fills it in showDetail and opens Tfldqtj1, which reads it in takeParameters and
 * loadRows. Tfldqtj resets the hand-off once open returns. Captions and print texts follow the
 * kind through categoryTexts.
 */
#include "statistics/forms/category_sales_windows.h"

#include "core/formats.h"
#include "core/shared_state.h"
#include "core/window_registry.h"
#include "ledgers/forms/statistics_rows.h"
#include "masterdata/forms/form_support.h"
#include "statistics/forms/trade_statistics_windows.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>

namespace statistics::forms {

using ledgers::DocumentFilter;
using ledgers::Period;
using ledgers::StatisticsTable;
using ledgers::forms::QueryColumn;
using ledgers::forms::QueryConfig;
using ledgers::forms::StatisticsRows;
using Footer = ui::DataGrid::Footer;

namespace {

struct CategoryTexts
{
    QString title;        // Tfldqtj's caption and print title
    QString codeTitle;    // group code and name titles
    QString nameTitle;
    QString typeName;     // "类型" of Tfldqtj's print
    QString detailTitle;  // Tfldqtj1's caption and print title
    QString detailLabel;  // Tfldqtj1's Label1
};

// None gives all-empty texts, and callers then fall back to the config title.
CategoryTexts categoryTexts(CategorySalesKind kind)
{
    switch (kind) {
    case CategorySalesKind::Category:
        return {QStringLiteral("分类销售统计"), QStringLiteral("分类编码"),
                QStringLiteral("分类名称"), QStringLiteral("分类"),
                QStringLiteral("分类销售明细"), QStringLiteral("分类：")};
    case CategorySalesKind::Region:
        return {QStringLiteral("地区销售统计"), QStringLiteral("地区编码"),
                QStringLiteral("地区名称"), QStringLiteral("地区"),
                QStringLiteral("地区销售明细"), QStringLiteral("地区：")};
    case CategorySalesKind::Department:
        return {QStringLiteral("部门销售统计"), QStringLiteral("部门编码"),
                QStringLiteral("部门名称"), QStringLiteral("部门"),
                QStringLiteral("部门销售明细"), QStringLiteral("部门：")};
    case CategorySalesKind::None:
        break;
    }
    return {};
}

// With footers, the code column shows "合计", the name column a count and the measures their sums.
// The field names sl…lr are also the ones applyNonZero reads.
QList<QueryColumn> salesColumns(bool footers)
{
    const Footer sum = footers ? Footer::Sum : Footer::None;
    return {{QStringLiteral("bm"), QStringLiteral("分类编码"), {},
             footers ? Footer::Text : Footer::None, footers ? QStringLiteral("合计") : QString()},
            {QStringLiteral("mc"), QStringLiteral("分类名称"), {},
             footers ? Footer::Count : Footer::None},
            {QStringLiteral("sl"), QStringLiteral("销售数量"), core::FormatQuantity, sum},
            {QStringLiteral("zkje"), QStringLiteral("金额"), core::FormatAmount, sum},
            {QStringLiteral("se"), QStringLiteral("税额"), core::FormatAmount, sum},
            {QStringLiteral("hsje"), QStringLiteral("含税金额"), core::FormatAmount, sum},
            {QStringLiteral("cbje"), QStringLiteral("成本"), core::FormatAmount, sum},
            {QStringLiteral("lr"), QStringLiteral("利润"), core::FormatAmount, sum}};
}

QueryConfig categorySalesConfig()
{
    QueryConfig c;
    c.kind = QueryConfig::Kind::List;
    c.title = QStringLiteral("分类地区销售统计");
    c.period = ledgers::forms::PeriodSource::FirstShowDefault;
    c.printKey = QStringLiteral("fldqtj");
    c.periodDialog = ledgers::forms::PeriodDialogKind::Txzrq3;
    // The group rows do not add up to "合计" (it is a row of its own): no footer.
    c.columns = salesColumns(false);
    return c;
}

// The entity rows of one group do add up, so the detail window shows the footers.
QueryConfig categoryDetailConfig()
{
    QueryConfig c;
    c.kind = QueryConfig::Kind::Ledger;
    c.title = QStringLiteral("分类地区销售明细");
    c.printKey = QStringLiteral("fldqtj1");
    c.columns = salesColumns(true);
    return c;
}

// What 明细 hands Tfldqtj1: the entities of the current group with their measures, the
// group's name and the period of the statistics.
struct CategoryDetailHandOff
{
    CategorySalesKind kind = CategorySalesKind::None;
    QStringList fields;
    // Moved into Tfldqtj1 by its loadRows, so it is empty after use.
    std::unique_ptr<StatisticsRows> rows;
    QString groupName;
    QString period;  // the caption of Tfldqtj from its first "期" on
};

CategoryDetailHandOff &categoryDetailHandOff()
{
    // One static instance shared by both windows; it holds data only while showDetail has Tfldqtj1
    // open.
    static CategoryDetailHandOff handOff;
    return handOff;
}

} // namespace

Tfldqtj::Tfldqtj(db::Connection &conn, QWidget *parent)
    : QueryWindow(conn, categorySalesConfig(), parent)
{
    m_label = new QLabel(this);
    m_nonZero = new QCheckBox(QStringLiteral("只显示不为0"), this);
    topBar()->addWidget(m_label, 2);
    topBar()->addWidget(m_nonZero);
    // Toggling refilters the rows already loaded, without reloading, and moves to the first shown
    // row.
    connect(m_nonZero, &QCheckBox::toggled, this, [this] {
        applyNonZero();
        goFirst();
    });
    addButton(QStringLiteral("明细"), [this] { showDetail(); });
    // The groups stay in code order with "其它" and "合计" last.
    grid()->view()->setSortingEnabled(false);
}

void Tfldqtj::takeParameters()
{
    QueryWindow::takeParameters();
    // The kind is read from OpenMode at every opening.
    m_kind = categorySalesKindFromMode(core::shared().OpenMode);
    // Every opening starts without filters: 期间 chooses them.
    m_filter = {};
    // Signals are blocked so that checking the box does not filter before rows exist; loadRows
    // applies the filter itself.
    const QSignalBlocker block(m_nonZero);
    m_nonZero->setChecked(true);
}

void Tfldqtj::takePeriodResults(const ui::Txzrq &dialog)
{
    QueryWindow::takePeriodResults(dialog);
    core::SharedState &s = core::shared();
    // A category gathers goods and a region partners: the dialog's goods or partner
    // would narrow the groups to one entity, so it is not taken.
    if (m_kind == CategorySalesKind::Category)
        s.Result4.clear();
    if (m_kind == CategorySalesKind::Region)
        s.Result3.clear();
    // The results are copied into Param3..Param7 because filterFromParameters builds the filter
    // from those.
    s.Param3 = s.Result3;
    s.Param4 = s.Result4;
    s.Param5 = s.Result5;
    s.Param6 = s.Result6;
    s.Param7 = s.Result7;
    m_filter = filterFromParameters();
    const QSignalBlocker block(m_nonZero);
    m_nonZero->setChecked(true);
}

void Tfldqtj::loadRows()
{
    const Period period(periodStart(), periodEnd());
    m_sales = CategorySales::read(conn(), m_kind, period, m_filter);
    const CategoryTexts texts = categoryTexts(m_kind);
    // The caption falls back to the config title when the kind is None.
    setWindowTitle(period.caption(texts.title.isEmpty() ? config().title : texts.title));
    m_label->setText(filterLabelText(conn(), m_filter, QStringLiteral("gpwdh")));
    const StatisticsTable &g = m_sales.groups.table;
    setRows(std::make_unique<StatisticsRows>(g));
    grid()->setCaption(QStringLiteral("bm"), texts.codeTitle);
    grid()->setCaption(QStringLiteral("mc"), texts.nameTitle);
    // The filter is reapplied after each load because the new rows replace the old ones.
    applyNonZero();
}

void Tfldqtj::applyNonZero()
{
    if (!m_nonZero->isChecked()) {
        setWindowFilter({});
        return;
    }
    // A row is shown when any of its six measures is nonzero; all-zero rows are hidden.
    setWindowFilter([](const ui::GridModel &m, int row) {
        for (const char *f : {"sl", "zkje", "se", "hsje", "cbje", "lr"}) {
            if (m.value(row, QLatin1String(f)).toDouble() != 0)
                return true;
        }
        return false;
    });
}

void Tfldqtj::showDetail()
{
    if (grid()->shownRowCount() == 0 || m_kind == CategorySalesKind::None)
        return;
    const QString group = currentValue(QStringLiteral("bm")).toString();
    // The total row has no detail; the other row uses its own code as the group name.
    if (group == StatisticsTable::Total)
        return;
    CategoryDetailHandOff &h = categoryDetailHandOff();
    h.kind = m_kind;
    h.groupName = group == StatisticsTable::Other
                      ? group
                      : currentValue(QStringLiteral("mc")).toString();
    h.period = printPeriod();
    const StatisticsTable &e = m_sales.entities.table;
    h.fields = e.fields();
    // Column 2 of the entity rows holds the group code, the same column as GroupCodeColumn.
    h.rows = std::make_unique<StatisticsRows>(e, [&group](const StatisticsTable &t, int row) {
        return CategorySales::listsEntity(group, t.text(row, 2));
    });
    // The entity of the documents without a department has no code of its own.
    if (e.otherRow() >= 0)
        h.rows->blankOtherKey();
    // OpenMode carries the kind over to Tfldqtj1.
    core::shared().OpenMode = int(m_kind);
    core::windows().open(QStringLiteral("Tfldqtj1"));
    // Reset once open returns, so no rows or name carry over to a later opening.
    h = {};
    grid()->view()->setFocus();
}

QList<QPair<QString, QString>> Tfldqtj::printVariables() const
{
    const CategoryTexts texts = categoryTexts(m_kind);
    return {{QStringLiteral("标题"), texts.title},
            {QStringLiteral("期间"), printPeriod()},
            {QStringLiteral("类型"), texts.typeName},
            {QStringLiteral("小标题"), m_label->text()}};
}

// ---------------------------------------------------------------------------------------

Tfldqtj1::Tfldqtj1(db::Connection &conn, QWidget *parent)
    : QueryWindow(conn, categoryDetailConfig(), parent)
{
    // The entities are sums, not documents: nothing is reversed here.
    hideReversedBox()->hide();
    m_label = addHeaderLabel();
}

void Tfldqtj1::takeParameters()
{
    QueryWindow::takeParameters();
    const CategoryDetailHandOff &h = categoryDetailHandOff();
    m_kind = categorySalesKindFromMode(core::shared().OpenMode);
    m_period = h.period;
    const CategoryTexts texts = categoryTexts(m_kind);
    setWindowTitle(texts.detailTitle.isEmpty() ? config().title : texts.detailTitle);
    // The label joins the kind's label with the group name handed over.
    m_label->setText(texts.detailLabel + h.groupName);
}

void Tfldqtj1::loadRows()
{
    CategoryDetailHandOff &h = categoryDetailHandOff();
    // Opened without handed rows, the grid gets the handed field list, which may be empty, and no
    // rows.
    if (h.rows)
        setRows(std::move(h.rows));
    else
        setRows(h.fields, std::vector<ui::GridModel::Row>());
    // The columns take the entity dimension's code and name titles, not the group titles.
    const DimensionInfo info = dimensionInfo(categorySalesEntity(m_kind));
    grid()->setCaption(QStringLiteral("bm"), info.codeTitle);
    grid()->setCaption(QStringLiteral("mc"), info.nameTitle);
}

QList<QPair<QString, QString>> Tfldqtj1::printVariables() const
{
    return {{QStringLiteral("标题"), categoryTexts(m_kind).detailTitle},
            {QStringLiteral("期间"), m_period},
            {QStringLiteral("类型"), dimensionInfo(categorySalesEntity(m_kind)).typeName},
            {QStringLiteral("小标题"), m_label->text()}};
}

JXC_REGISTER_WINDOW(Tfldqtj, masterdata::forms::showModal<Tfldqtj>)
JXC_REGISTER_WINDOW(Tfldqtj1, masterdata::forms::showModal<Tfldqtj1>)

} // namespace statistics::forms
