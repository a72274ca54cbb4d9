/*
 * Lists the open orders of one order type and partner, read by listOpenOrders each time the dialog
 * shows, followed by 14 empty rows, and lets the shared ListPicker choose one. Source rows index
 * m_rows directly, so a row at or past its size is a filler row with id 0. 查看单据 opens the order's
 * entry form and leaves the picker's DialogResult as it was.
 */
#include "documents/forms/order_picker.h"

#include "core/data_module.h"
#include "core/document_types.h"
#include "core/rights_cache.h"
#include "core/shared_state.h"
#include "core/window_registry.h"
#include "db/db_error.h"
#include "masterdata/forms/form_support.h"
#include "ui/data_grid.h"

#include <QPushButton>
#include <QVBoxLayout>

namespace documents::forms {

namespace {

// The grid's columns in the order reload pushes each row's values; the hidden last one, row, holds
// the index into m_rows, -1 on filler rows.
const QStringList Fields{QStringLiteral("rq"), QStringLiteral("djbh"), QStringLiteral("zy"),
                         QStringLiteral("je"), QStringLiteral("dgsl"), QStringLiteral("yjsl"),
                         QStringLiteral("wjsl"), QStringLiteral("jhrq"), QStringLiteral("ygmc"),
                         QStringLiteral("row")};
// Empty rows after the orders fill the list like a form; choosing one is cancelling.
constexpr int FillerRows = 14;

} // namespace

Tddyy::Tddyy(db::Connection &conn, QWidget *parent)
    : ListPicker(parent)
    , m_conn(conn)
{
    grid()->setCaptions({{QStringLiteral("rq"), QStringLiteral("日期")},
                         {QStringLiteral("djbh"), QStringLiteral("单据号")},
                         {QStringLiteral("zy"), QStringLiteral("摘要")},
                         {QStringLiteral("je"), QStringLiteral("总金额")},
                         {QStringLiteral("dgsl"), QStringLiteral("订货数量")},
                         {QStringLiteral("yjsl"), QStringLiteral("已交数量")},
                         {QStringLiteral("wjsl"), QStringLiteral("未交数量")},
                         {QStringLiteral("jhrq"), QStringLiteral("交货日期")},
                         {QStringLiteral("ygmc"), QStringLiteral("经手人")}});
    auto *view = new QPushButton(QStringLiteral("查看单据"), this);
    connect(view, &QPushButton::clicked, this, &Tddyy::viewOrder);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(grid(), 1);
    layout->addLayout(buttonRow(view));
    resize(680, 400);
}

void Tddyy::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    core::SharedState &s = core::shared();
    m_type = s.Param1.toInt();
    m_partner = s.Param2;
    // Reset before loading so a dialog closed without a choice reports 0; type and partner are
    // read again on each showing.
    s.DialogResult = 0;
    reload();
    grid()->view()->setFocus();
}

void Tddyy::reload()
{
    try {
        m_rows = listOpenOrders(m_conn, m_type, m_partner);
    } catch (const db::DbError &e) {
        m_rows.clear();
        masterdata::forms::showDbError(e);
    }
    std::vector<QVector<QVariant>> rows;
    for (int i = 0; i < m_rows.size(); ++i) {
        const OpenOrderRow &r = m_rows.at(i);
        rows.push_back({r.rq, r.djbh, r.zy, r.je, r.ordered, r.delivered, r.open, r.jhrq, r.ygmc,
                        i});
    }
    for (int i = 0; i < FillerRows; ++i) {
        QVector<QVariant> filler(Fields.size());
        filler.back() = -1;
        rows.push_back(filler);
    }
    grid()->gridModel()->setData(Fields, std::move(rows));
    grid()->setColumnVisible(QStringLiteral("row"), false);
    // The first row is current, so an immediate Enter picks the first order, or cancels when there
    // is none.
    grid()->setCurrentSourceRow(0);
}

qint64 Tddyy::recordId(int row) const
{
    // With 3 orders, rows 0 to 2 give their ids and row 3 onward gives 0.
    return row < m_rows.size() ? m_rows.at(row).id : 0;
}

QString Tddyy::recordNumber(int row) const
{
    return row < m_rows.size() ? m_rows.at(row).djbh : QString();
}

void Tddyy::viewOrder()
{
    const qint64 id = currentId();
    const core::OrderTypeInfo *info = core::orderTypeInfo(m_type);
    if (id == 0 || !info)
        return;
    core::SharedState &s = core::shared();
    // Opening the entry form goes through the shared state too, so the picker's DialogResult is
    // put back afterwards.
    const int dialogResult = s.DialogResult;
    // Changing the order is for those who may enter orders; others only look at it.
    s.OpenMode = core::dm1().rights().CheckRight(info->caption) ? core::OpenSaved
                                                                 : core::OpenViewOnly;
    s.OpenId = id;
    core::windows().open(info->entryForm);
    s.DialogResult = dialogResult;
}

} // namespace documents::forms

JXC_REGISTER_WINDOW(Tddyy, masterdata::forms::showModal<documents::forms::Tddyy>)
