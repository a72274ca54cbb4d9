/*
 * Shows the documents of one type in a period, limited by partner, warehouse, handler and exact
 * department. takeParameters reads the filter and the type from Param3 … Param8 and quietly resets
 * the reversal choice to 全部; loadRows reads the documents only when Param8 named a type, fills the
 * grid and applies the reversal filter. Changing the choice applies the filter again and moves to
 * the first row.
 */
#include "statistics/forms/type_documents_window.h"

#include "core/formats.h"
#include "core/shared_state.h"
#include "core/window_registry.h"
#include "masterdata/forms/form_support.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>

namespace statistics::forms {

using ledgers::forms::QueryColumn;
using ledgers::forms::QueryConfig;

namespace {

QueryConfig listConfig()
{
    QueryConfig c;
    // A ledger-like list: red rows and no full-text box or pop-up menu.
    c.kind = QueryConfig::Kind::Ledger;
    c.title = QStringLiteral("查看单据");
    c.periodCaption = true;
    c.period = ledgers::forms::PeriodSource::Parameters;
    c.printKey = QStringLiteral("mldjcx");
    c.viewDocument = true;
    c.columns = {{QStringLiteral("rq"), QStringLiteral("日期"), {}, ui::DataGrid::Footer::Text,
                  QStringLiteral("合计")},
                 {QStringLiteral("djbh"), QStringLiteral("编号"), {}, ui::DataGrid::Footer::Count},
                 {QStringLiteral("djlx"), QStringLiteral("类别")},
                 {QStringLiteral("dwmc"), QStringLiteral("往来单位")},
                 {QStringLiteral("zy"), QStringLiteral("摘要")},
                 {QStringLiteral("je"), QStringLiteral("金额"), core::FormatAmount,
                  ui::DataGrid::Footer::Sum},
                 {QStringLiteral("jsrxm"), QStringLiteral("经手人")},
                 {QStringLiteral("bmmc"), QStringLiteral("部门")},
                 {QStringLiteral("zdr"), QStringLiteral("制单人")}};
    return c;
}

// The order must match the values pushed in loadRows; the first nine fields are the columns, the
// rest are carried for the rows without a column.
const QStringList &listFields()
{
    static const QStringList fields{
        QStringLiteral("rq"),   QStringLiteral("djbh"),  QStringLiteral("djlx"),
        QStringLiteral("dwmc"), QStringLiteral("zy"),    QStringLiteral("je"),
        QStringLiteral("jsrxm"), QStringLiteral("bmmc"), QStringLiteral("zdr"),
        QStringLiteral("id"),   QStringLiteral("dwbm"),  QStringLiteral("jsr"),
        QStringLiteral("bmbm"), QStringLiteral("ckbm"),  QStringLiteral("hcd"),
        QStringLiteral("hcbz")};
    return fields;
}

} // namespace

Tmldjcx::Tmldjcx(db::Connection &conn, QWidget *parent)
    : QueryWindow(conn, listConfig(), parent)
{
    setWindowTitle(QStringLiteral("单据查询"));
    // The list has its own reversal filter instead of 不显示红冲.
    hideReversedBox()->setVisible(false);
    m_reversals = new QComboBox(this);
    m_reversals->addItems({QStringLiteral("全部"), QStringLiteral("过滤红冲")});
    auto *label = new QLabel(QStringLiteral("红冲过滤："), this);
    label->setBuddy(m_reversals);
    topBar()->addWidget(label);
    topBar()->addWidget(m_reversals);
    topBar()->addStretch(1);
    // A change of the choice filters the rows already loaded; nothing is read again.
    connect(m_reversals, &QComboBox::currentIndexChanged, this, [this] {
        applyReversalFilter();
        goFirst();
    });
}

// Param4, the goods, is not read, and the department counts exactly, without its sub-departments.
void Tmldjcx::takeParameters()
{
    QueryWindow::takeParameters();
    const core::SharedState &s = core::shared();
    m_filter = {};
    m_filter.partner = s.Param3.trimmed();
    m_filter.warehouse = s.Param5.trimmed();
    m_filter.handler = s.Param6.trimmed();
    m_filter.department = s.Param7.trimmed();
    m_filter.departmentWithSubs = false;
    m_type = documentTypeFromText(s.Param8);
    // The reset is made with signals blocked so it neither filters nor moves before the rows are
    // loaded; loadRows applies the filter.
    const QSignalBlocker quiet(m_reversals);
    m_reversals->setCurrentIndex(0);
}

void Tmldjcx::loadRows()
{
    std::vector<TypeDocumentRow> found;
    // Without a type nothing is read, and the empty list still replaces the previous rows.
    if (m_type)
        found = readTypeDocuments(conn(), {ledgers::Period(periodStart(), periodEnd()), *m_type,
                                           m_filter});
    std::vector<ui::GridModel::Row> rows;
    rows.reserve(found.size());
    for (TypeDocumentRow &r : found) {
        rows.push_back({r.rq, r.djbh, r.djlx, r.dwmc, r.zy, r.je, r.jsrxm, r.bmmc, r.zdr, r.id,
                        r.dwbm, r.jsr, r.bmbm, r.ckbm, int(r.hcd), int(r.hcbz)});
    }
    setRows(listFields(), std::move(rows));
    applyReversalFilter();
}

void Tmldjcx::applyReversalFilter()
{
    // 过滤红冲 (index 1) keeps only rows whose hcbz is 0; 全部 removes the filter.
    if (m_reversals->currentIndex() == 1) {
        setWindowFilter([](const ui::GridModel &model, int row) {
            return model.value(row, QStringLiteral("hcbz")).toInt() == 0;
        });
    } else {
        setWindowFilter({});
    }
}

JXC_REGISTER_WINDOW(Tmldjcx, masterdata::forms::showModal<Tmldjcx>)

} // namespace statistics::forms
