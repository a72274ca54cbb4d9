/*
 * Configures the document frame as the sales return (type 5), with typed batch cells and the
 * member card. It adds its own line pricing and costing, a pull-in of an earlier sale's lines, and
 * the payment history in Tfkgc. Unlike the purchase return, cost comes straight from the goods
 * record with no batch picker. Lines pulled from a sale keep each line's own cost.
 */
#include "documents/forms/sales_return_window.h"

#include "core/message_boxes.h"
#include "core/shared_state.h"
#include "core/window_registry.h"
#include "documents/document_service.h"
#include "documents/forms/goods_line_columns.h"
#include "documents/forms/line_grid_view.h"
#include "documents/line_arithmetic.h"
#include "documents/return_lines.h"
#include "masterdata/forms/form_support.h"

#include <QPushButton>

namespace documents::forms {

namespace {

const QString SaleButton = QStringLiteral("sale");
const QString PaymentsButton = QStringLiteral("payments");

FrameConfig returnConfig()
{
    FrameConfig c;
    c.djlx = 5;
    c.title = QStringLiteral("____销售退货单____");
    c.layout = 5;
    c.reportKey = QStringLiteral("xsthd");
    c.header = {{HeaderSlot::Partner, QStringLiteral("退货单位")},
                {HeaderSlot::Warehouse, QStringLiteral("进货仓库")},
                {HeaderSlot::Department, QStringLiteral("部门")},
                {HeaderSlot::Handler, QStringLiteral("经手人")},
                {HeaderSlot::Account, QStringLiteral("付款账户")}};
    c.amountCaption = QStringLiteral("付款金额");
    GoodsLineLook look;
    // Batch number and production date are typed into the line's cells instead of being chosen in
    // a picker.
    look.batchTyped = true;
    c.columns = goodsLineColumns(look);
    c.buttons = {{SaleButton, QStringLiteral("参照原销售单输入"), ButtonMode::NewOnly},
                 {PaymentsButton, QStringLiteral("付款过程"), ButtonMode::SavedStanding}};
    c.exitQuestion = QStringLiteral("单据是否保存。   ");
    c.memberCard = true;
    c.memberCardFromDate = false;
    return c;
}

} // namespace

Txsthd::Txsthd(db::Connection &conn, QWidget *parent)
    : DocumentFrame(conn, parent)
{
    build(returnConfig());
    // The discount typed on a return is first cut to two decimals.
    lineModel()->setCellRule(QStringLiteral("zk"), &setReturnDiscountCell);
    connect(button(SaleButton), &QPushButton::clicked, this, &Txsthd::takeEarlierSale);
    connect(button(PaymentsButton), &QPushButton::clicked, this, &Txsthd::showPayments);
}

void Txsthd::modeApplied()
{
    const core::WindowRegistry &reg = core::windows();
    if (!reg.isRegistered(QStringLiteral("Tdjyy")))
        button(SaleButton)->setEnabled(false);
    if (!reg.isRegistered(QStringLiteral("Tfkgc")))
        button(PaymentsButton)->setEnabled(false);
}

void Txsthd::applyPriceDefault(DocumentLine &line)
{
    const core::SharedState &s = core::shared();
    // Only an unpriced line takes the first preset price, and only when the setting allows it; a
    // typed price stays.
    if (line.dj == 0 && s.SalesPriceFromGoods)
        line.dj = s.Goods.GoodsPresetPrices[0];
}

void Txsthd::takeCost(int row)
{
    const core::GoodsRecord &g = core::shared().Goods;
    // Average cost when it is nonzero, else the last purchase cost: cost 0 and last cost 12.5 give
    // 12.5. lineChanged tells the model about this direct write to the document.
    document().lines[row].cbjj = g.GoodsCostPrice != 0 ? g.GoodsCostPrice : g.GoodsLastCost;
    lineModel()->lineChanged(row);
}

void Txsthd::takeEarlierSale()
{
    // Works only in mode 1; otherwise the button does nothing.
    if (mode() != 1)
        return;
    // Type 4 is the sale, so only this partner's earlier sales are offered.
    const std::optional<Document> sale = pickEarlierOfPartner(4);
    if (!sale)
        return;
    setLines(linesForReturn(*sale, core::shared().Result1, ReturnCost::LineCost, columnFlags(),
                            settings().priceFormat));
}

void Txsthd::showPayments()
{
    // Needs a saved document with a positive id.
    if (mode() == 1 || document().header.id <= 0)
        return;
    core::SharedState &s = core::shared();
    s.OpenId = document().header.id;
    // Any Param1 other than "1" makes Tfkgc list skd rows, here those against this return.
    s.Param1 = QStringLiteral("2");
    core::windows().open(QStringLiteral("Tfkgc"));
}

} // namespace documents::forms

JXC_REGISTER_WINDOW(Txsthd, masterdata::forms::showModal<documents::forms::Txsthd>)
