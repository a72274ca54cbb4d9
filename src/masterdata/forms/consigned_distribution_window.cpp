/*
 * Lists one goods item's consigned holdings per partner and loads them again each time the dialog
 * is shown. showEvent takes the mode from the shared state's Param1 and the goods code from
 * Param2, so both must be set before showing. It sets the title and the quantity caption from the
 * mode, puts the goods name in the label, and fills the grid from the consigned ledger's
 * distribution. The footer sums the quantity and both amounts.
 */
#include "masterdata/forms/consigned_distribution_window.h"

#include "core/data_module.h"
#include "core/master_lookup.h"
#include "core/shared_state.h"
#include "db/db_error.h"
#include "masterdata/forms/form_support.h"
#include "masterdata/forms/opening_form_support.h"
#include "masterdata/opening_ledgers.h"
#include "ui/data_grid.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace masterdata::forms {

Twtspfb::Twtspfb(db::Connection &conn, QWidget *parent)
    : QDialog(parent)
    , m_conn(conn)
    , m_grid(new ui::DataGrid(this))
    , m_goods(new QLabel(this))
{
    m_grid->setCaptions({{QStringLiteral("dwmc"), QStringLiteral("单位名称")},
                         {QStringLiteral("dxje"), QStringLiteral("代销金额")},
                         {QStringLiteral("cbje"), QStringLiteral("成本金额")}});
    // The text footer under the partner name column labels the sum row.
    m_grid->setFooter(QStringLiteral("dwmc"), ui::DataGrid::Footer::Text,
                      QStringLiteral("     合计"));
    for (const char *f : {"sl", "dxje", "cbje"})
        m_grid->setFooter(QString::fromLatin1(f), ui::DataGrid::Footer::Sum);
    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("商品："), this));
    top->addWidget(m_goods, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(m_grid, 1);
    resize(480, 320);
}

void Twtspfb::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    const core::SharedState &s = core::shared();
    const StockListMode mode = stockListModeOf(s.Param1);
    const QString spbm = s.Param2;
    const bool opening = mode == StockListMode::Opening;
    setWindowTitle(opening ? QStringLiteral("期初委托数量分布") : QStringLiteral("委托数量分布"));
    m_grid->setCaption(QStringLiteral("sl"),
                       opening ? QStringLiteral("期初数量") : QStringLiteral("数量"));
    std::vector<QVector<QVariant>> rows;
    // A database error is shown and the grid is still filled with whatever rows were collected
    // before it, possibly none.
    try {
        if (const auto goods = core::LookupGoods(m_conn, spbm, QStringLiteral("bm")))
            m_goods->setText(goods->GoodsName);
        for (const LedgerOpeningStore::PartnerHolding &h :
             LedgerOpeningStore(m_conn, OpeningLedger::Consigned, core::dm1().rights())
                 .distribution(spbm, mode))
            rows.push_back({h.dwmc, h.sl, h.dxje, h.cbje});
    } catch (const db::DbError &e) {
        showDbError(e);
    }
    // The column names must follow the order each row was pushed in: partner name, quantity,
    // consigned amount, cost amount.
    openingui::setGridRows(*m_grid,
                           {QStringLiteral("dwmc"), QStringLiteral("sl"), QStringLiteral("dxje"),
                            QStringLiteral("cbje")},
                           std::move(rows), {}, {}, {});
}

} // namespace masterdata::forms
