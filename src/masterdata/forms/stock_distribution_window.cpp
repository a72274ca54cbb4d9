/*
 * Shows one goods item's quantity in each warehouse in a grid whose footer sums the quantities.
 * The constructor only builds the layout. Each showEvent reads Param1 and Param2 from the shared
 * state, so the caller must set them before showing. It then chooses opening or running
 * quantities, sets the goods label and refills the rows.
 */
#include "masterdata/forms/stock_distribution_window.h"

#include "core/data_module.h"
#include "core/master_lookup.h"
#include "core/shared_state.h"
#include "db/db_error.h"
#include "masterdata/forms/form_support.h"
#include "masterdata/forms/opening_form_support.h"
#include "masterdata/opening_stock.h"
#include "ui/data_grid.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace masterdata::forms {

Tqcsp4::Tqcsp4(db::Connection &conn, QWidget *parent)
    : QDialog(parent)
    , m_conn(conn)
    , m_grid(new ui::DataGrid(this))
    , m_goods(new QLabel(this))
{
    m_grid->setCaption(QStringLiteral("ckmc"), QStringLiteral("仓库"));
    // The ckmc column carries the footer's label text, and the sl column carries the sum of every
    // row's quantity.
    m_grid->setFooter(QStringLiteral("ckmc"), ui::DataGrid::Footer::Text,
                      QStringLiteral("     合计"));
    m_grid->setFooter(QStringLiteral("sl"), ui::DataGrid::Footer::Sum);
    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("商品："), this));
    top->addWidget(m_goods, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(m_grid, 1);
    resize(360, 320);
}

void Tqcsp4::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    const core::SharedState &s = core::shared();
    // Mode and goods code are read on every show, not in the constructor, so a reused dialog
    // follows the shared state as it is at that moment.
    const StockListMode mode = stockListModeOf(s.Param1);
    const QString spbm = s.Param2;
    const bool opening = mode == StockListMode::Opening;
    setWindowTitle(opening ? QStringLiteral("仓库期初数量分布") : QStringLiteral("仓库数量分布"));
    m_grid->setCaption(QStringLiteral("sl"),
                       opening ? QStringLiteral("期初数量") : QStringLiteral("数量"));
    std::vector<QVector<QVariant>> rows;
    try {
        // When no goods item matches the code, the label keeps whatever text it had.
        if (const auto goods = core::LookupGoods(m_conn, spbm, QStringLiteral("bm")))
            m_goods->setText(goods->GoodsName);
        // Each warehouse becomes a row of ckbm, ckmc and sl, in the same order as the column list
        // given to setGridRows below.
        for (const WarehouseQuantity &w :
             OpeningStockStore(m_conn, core::dm1().rights()).distribution(spbm, mode))
            rows.push_back({w.ckbm, w.ckmc, w.sl});
    } catch (const db::DbError &e) {
        showDbError(e);
    }
    // This also runs after a database error; distribution() then returned nothing, so the grid is
    // given an empty row set.
    openingui::setGridRows(*m_grid,
                           {QStringLiteral("ckbm"), QStringLiteral("ckmc"), QStringLiteral("sl")},
                           std::move(rows), {QStringLiteral("ckbm")}, {}, {});
}

} // namespace masterdata::forms
