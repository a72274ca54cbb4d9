/*
 * Implements Tdjyy, a ListPicker that lists one type of posted documents for one partner over a
 * date period. showEvent reads the type, the partner and whether 查看单据 is offered from the shared
 * state, restores the period kept from the previous use, clears DialogResult and calls reload.
 * reload queries listEarlierDocuments and fills the grid with one row per document, followed by
 * blank filler rows. recordId and recordNumber map a grid row back to m_rows for ListPicker.
 * viewDocument opens the current document in mode 2 and leaves DialogResult as it found it.
 */
#include "documents/forms/earlier_document_picker.h"

#include "core/bill_forms.h"
#include "core/shared_state.h"
#include "core/window_registry.h"
#include "db/db_error.h"
#include "masterdata/forms/form_support.h"
#include "ui/data_grid.h"
#include "ui/date_box.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace documents::forms {

namespace {

// The hidden last column "row" holds each document's index into m_rows, or -1 on a filler row.
const QStringList Fields{QStringLiteral("rq"), QStringLiteral("djbh"), QStringLiteral("dwmc"),
                         QStringLiteral("zy"), QStringLiteral("je"),   QStringLiteral("ye"),
                         QStringLiteral("ckmc"), QStringLiteral("row")};
// Empty rows after the documents fill the list like a form; choosing one is cancelling.
constexpr int FillerRows = 12;

// The period of the last use, for the next one.
QDate &keptStart()
{
    // A function-local static outlives every Tdjyy, so the period carries from one window to the
    // next; an invalid date means there has been no earlier use.
    static QDate date;
    return date;
}
QDate &keptEnd()
{
    static QDate date;
    return date;
}

} // namespace

Tdjyy::Tdjyy(db::Connection &conn, QWidget *parent)
    : ListPicker(parent)
    , m_conn(conn)
    , m_start(new ui::DateBox(this))
    , m_end(new ui::DateBox(this))
    , m_view(new QPushButton(QStringLiteral("查看单据"), this))
{
    grid()->setCaptions({{QStringLiteral("rq"), QStringLiteral("日期")},
                         {QStringLiteral("djbh"), QStringLiteral("单据号")},
                         {QStringLiteral("dwmc"), QStringLiteral("往来单位")},
                         {QStringLiteral("zy"), QStringLiteral("摘要")},
                         {QStringLiteral("je"), QStringLiteral("总金额")},
                         {QStringLiteral("ye"), QStringLiteral("未结算金额")},
                         {QStringLiteral("ckmc"), QStringLiteral("仓库")}});

    auto *refresh = new QPushButton(QStringLiteral("刷新"), this);
    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("开始日期"), this));
    top->addWidget(m_start);
    top->addWidget(new QLabel(QStringLiteral("结束日期"), this));
    top->addWidget(m_end);
    top->addWidget(refresh);
    top->addStretch(1);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(grid(), 1);
    layout->addLayout(buttonRow(m_view));

    // A date left empty returns to its default.
    connect(m_start, &ui::DateBox::valueEdited, this, [this] {
        // An emptied start falls back to 30 days before the business date, the same default that
        // showEvent uses when no period is kept.
        if (m_start->isEmpty())
            m_start->setValue(core::shared().BusinessDate.addDays(-30));
    });
    connect(m_end, &ui::DateBox::valueEdited, this, [this] {
        if (m_end->isEmpty())
            m_end->setValue(core::shared().BusinessDate);
    });
    connect(refresh, &QPushButton::clicked, this, &Tdjyy::reload);
    connect(m_view, &QPushButton::clicked, this, &Tdjyy::viewDocument);
    resize(720, 420);
}

void Tdjyy::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    core::SharedState &s = core::shared();
    // toInt gives 0 for text that is not a number, and viewDocument opens nothing for type 0.
    m_type = s.Param1.toInt();
    m_partner = s.Param2;
    m_view->setEnabled(s.Param3 == QLatin1String("Enabled"));
    m_start->setValue(keptStart().isValid() ? keptStart() : s.BusinessDate.addDays(-30));
    m_end->setValue(keptEnd().isValid() ? keptEnd() : s.BusinessDate);
    // Reset before loading, so that a window closed without a choice reports 0.
    s.DialogResult = 0;
    reload();
    grid()->view()->setFocus();
}

void Tdjyy::reload()
{
    // The period is stored before the query, so it is kept even when the query fails.
    keptStart() = m_start->value();
    keptEnd() = m_end->value();
    try {
        m_rows = listEarlierDocuments(m_conn, m_type, m_partner, keptStart(), keptEnd());
    } catch (const db::DbError &e) {
        // On a database error only the filler rows remain in the grid.
        m_rows.clear();
        masterdata::forms::showDbError(e);
    }
    std::vector<QVector<QVariant>> rows;
    for (int i = 0; i < m_rows.size(); ++i) {
        const EarlierDocumentRow &r = m_rows.at(i);
        rows.push_back({r.rq, r.djbh, r.dwmc, r.zy, r.je, r.ye, r.ckmc, i});
    }
    for (int i = 0; i < FillerRows; ++i)
        rows.push_back({QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(),
                        QVariant(), -1});
    grid()->gridModel()->setData(Fields, std::move(rows));
    grid()->setColumnVisible(QStringLiteral("row"), false);
    grid()->setCurrentSourceRow(0);
}

qint64 Tdjyy::recordId(int row) const
{
    // Filler rows lie past the end of m_rows, so they give id 0 here and an empty number in
    // recordNumber.
    return row < m_rows.size() ? m_rows.at(row).id : 0;
}

QString Tdjyy::recordNumber(int row) const
{
    return row < m_rows.size() ? m_rows.at(row).djbh : QString();
}

void Tdjyy::viewDocument()
{
    const qint64 id = currentId();
    // Only document types 1 and 4 are opened from here; any other type, or a filler row, does
    // nothing.
    if (id == 0 || (m_type != 1 && m_type != 4))
        return;
    core::SharedState &s = core::shared();
    // The document window shares DialogResult with this picker, so it is restored afterwards and
    // viewing a document does not change what the picker reports.
    const int dialogResult = s.DialogResult;
    core::OpenBillForm(m_type, 2, id);
    s.DialogResult = dialogResult;
}

} // namespace documents::forms

JXC_REGISTER_WINDOW(Tdjyy, masterdata::forms::showModal<documents::forms::Tdjyy>)
