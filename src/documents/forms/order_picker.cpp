#include "documents/forms/order_picker.h"

#include "core/data_module.h"
#include "core/document_types.h"
#include "core/rights_cache.h"
#include "core/shared_state.h"
#include "core/window_registry.h"
#include "db/db_error.h"
#include "masterdata/forms/form_support.h"
#include "ui/data_grid.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QVBoxLayout>

namespace documents::forms {

namespace {

const QStringList Fields{QStringLiteral("rq"), QStringLiteral("djbh"), QStringLiteral("zy"),
                         QStringLiteral("je"), QStringLiteral("jhrq"), QStringLiteral("ygmc"),
                         QStringLiteral("row")};
// Empty rows after the orders fill the list like a form; choosing one is cancelling.
constexpr int FillerRows = 14;

} // namespace

Tddyy::Tddyy(db::Connection &conn, QWidget *parent)
    : QDialog(parent)
    , m_conn(conn)
    , m_grid(new ui::DataGrid(this))
{
    setWindowTitle(QStringLiteral("单据引用"));
    // Only 确定 or 取消 close the picker.
    setWindowFlags(windowFlags() & ~Qt::WindowCloseButtonHint);
    m_grid->setCaptions({{QStringLiteral("rq"), QStringLiteral("日期")},
                         {QStringLiteral("djbh"), QStringLiteral("单据号")},
                         {QStringLiteral("zy"), QStringLiteral("摘要")},
                         {QStringLiteral("je"), QStringLiteral("总金额")},
                         {QStringLiteral("jhrq"), QStringLiteral("交货日期")},
                         {QStringLiteral("ygmc"), QStringLiteral("经手人")}});
    m_grid->view()->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->view()->setSortingEnabled(false);

    auto *view = new QPushButton(QStringLiteral("查看单据"), this);
    auto *ok = new QPushButton(QStringLiteral("确定"), this);
    auto *cancel = new QPushButton(QStringLiteral("取消"), this);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(view);
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_grid, 1);
    layout->addLayout(buttons);

    connect(ok, &QPushButton::clicked, this, &Tddyy::choose);
    connect(cancel, &QPushButton::clicked, this, [this] {
        core::shared().DialogResult = 0;
        reject();
    });
    connect(view, &QPushButton::clicked, this, &Tddyy::viewOrder);
    connect(m_grid->view(), &QAbstractItemView::doubleClicked, this, &Tddyy::choose);
    m_grid->view()->installEventFilter(this);
    resize(680, 400);
}

void Tddyy::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    core::SharedState &s = core::shared();
    m_type = s.Param1.toInt();
    m_partner = s.Param2;
    s.DialogResult = 0;
    reload();
    m_grid->view()->setFocus();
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
        rows.push_back({r.rq, r.djbh, r.zy, r.je, r.jhrq, r.ygmc, i});
    }
    for (int i = 0; i < FillerRows; ++i)
        rows.push_back({QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(),
                        -1});
    m_grid->gridModel()->setData(Fields, std::move(rows));
    m_grid->setColumnVisible(QStringLiteral("row"), false);
    m_grid->setCurrentSourceRow(0);
}

qint64 Tddyy::currentId() const
{
    const int row = m_grid->currentSourceRow();
    if (row < 0 || row >= m_rows.size())
        return 0;
    return m_rows.at(row).id;
}

void Tddyy::choose()
{
    core::SharedState &s = core::shared();
    const qint64 id = currentId();
    if (id == 0) {
        s.DialogResult = 0;
        reject();
        return;
    }
    s.OpenId = id;
    s.Result1 = m_rows.at(m_grid->currentSourceRow()).djbh;
    s.DialogResult = 2;
    accept();
}

void Tddyy::viewOrder()
{
    const qint64 id = currentId();
    const core::OrderTypeInfo *info = core::orderTypeInfo(m_type);
    if (id == 0 || !info)
        return;
    core::SharedState &s = core::shared();
    const int dialogResult = s.DialogResult;
    // Changing the order is for those who may enter orders; others only look at it.
    s.OpenMode = core::dm1().rights().CheckRight(info->caption) ? core::OpenSaved
                                                                 : core::OpenViewOnly;
    s.OpenId = id;
    core::windows().open(info->entryForm);
    s.DialogResult = dialogResult;
}

bool Tddyy::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_grid->view() && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            choose();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace documents::forms

JXC_REGISTER_WINDOW(Tddyy, masterdata::forms::showModal<documents::forms::Tddyy>)
