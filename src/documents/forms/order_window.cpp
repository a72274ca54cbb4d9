/*
 * Purchase and sales order windows on the shared document frame, differing in captions, report
 * key, default prices and print variables. orderConfig gives the frame its header slots, the goods
 * columns with a typed batch number and a read-only delivery quantity column; the constructor then
 * sets the discount rule and the summary length. applyPriceDefault fills an empty price from the
 * goods cache, and printVariables reads the partner's record for printing.
 */
#include "documents/forms/order_window.h"

#include "core/formats.h"
#include "core/shared_state.h"
#include "core/window_registry.h"
#include "db/connection.h"
#include "documents/forms/goods_line_columns.h"
#include "documents/line_arithmetic.h"
#include "documents/order_policies.h"
#include "masterdata/forms/form_support.h"
#include "ui/date_box.h"

#include <QLineEdit>
#include <QSqlQuery>

namespace documents::forms {

namespace {

FrameConfig orderConfig(int type)
{
    const bool purchase = type == PurchaseOrder;
    FrameConfig c;
    c.djlx = type;
    c.order = true;
    c.title = purchase ? QStringLiteral("____采购订单____") : QStringLiteral("____销售订单____");
    c.layout = purchase ? 111 : 112;
    c.reportKey = purchase ? QStringLiteral("jhdd") : QStringLiteral("xsdd");
    c.header = {{HeaderSlot::Partner,
                 purchase ? QStringLiteral("供货单位") : QStringLiteral("购货单位")},
                {HeaderSlot::Handler, QStringLiteral("经手人")}};
    c.collectionDateCaption = QStringLiteral("交货日期");
    c.collectionDateColumn = QStringLiteral("jhrq");
    c.exitQuestion = QStringLiteral("单据是否保存。   ");
    c.saveQuestion = false;

    GoodsLineLook look;
    look.batchTyped = true;
    c.columns = goodsLineColumns(look);
    // The delivery quantity is shown but never typed; its cells and its footer sum both use the
    // quantity pattern.
    c.columns << LineColumn{QStringLiteral("jhsl"), QStringLiteral("交货数量"), false,
                            quantityFormat(), quantityFormat(), 70};
    return c;
}

} // namespace

OrderWindow::OrderWindow(db::Connection &conn, int orderType, QWidget *parent)
    : DocumentFrame(conn, parent)
    , m_type(orderType)
{
    build(orderConfig(orderType));
    // The discount typed is cut to two decimals; none at all means none.
    lineModel()->setCellRule(QStringLiteral("zk"), &setReturnDiscountCell);
    // Summaries longer than 60 characters cannot be typed.
    summaryEdit()->setMaxLength(60);
}

void OrderWindow::applyPriceDefault(DocumentLine &line)
{
    const core::SharedState &s = core::shared();
    // A price already on the line is kept; only a zero price is filled, from the last cost or the
    // first preset price, and only when the setting for the order's type asks for it.
    if (line.dj != 0)
        return;
    if (m_type == PurchaseOrder && s.PurchasePriceFromGoods)
        line.dj = s.Goods.GoodsLastCost;
    else if (m_type == SalesOrder && s.SalesPriceFromGoods)
        line.dj = s.Goods.GoodsPresetPrices[0];
}

QList<QPair<QString, QString>> OrderWindow::printVariables()
{
    QStringList partner(7);
    // Seven partner columns are read by the header's partner code; an unknown code leaves them all
    // empty.
    db::Rows q = connection().exec(
        QStringLiteral("SELECT dwmc, dz, dh, khh, sh, yb, lxr FROM wldwbm WHERE dwbm = ?"),
        {document().header.dwbm});
    const bool found = q.next();
    if (found) {
        for (int i = 0; i < 7; ++i)
            partner[i] = q.value(i).toString();
    }
    // Handler, delivery date and summary print only when the partner was found; the document date
    // and number print either way.
    const auto ifFound = [found](const QString &v) { return found ? v : QString(); };
    const QString handler = ifFound(headerEdit(HeaderSlot::Handler)->text());
    const QString delivery = ifFound(core::formatShortDate(collectionDateBox()->value()));
    const QString summary = ifFound(summaryEdit()->text());
    QList<QPair<QString, QString>> vars{
        {QStringLiteral("单位名称"), partner[0]}, {QStringLiteral("单位地址"), partner[1]},
        {QStringLiteral("单位电话"), partner[2]}, {QStringLiteral("单位帐号"), partner[3]},
        {QStringLiteral("单位税号"), partner[4]}, {QStringLiteral("单位邮编"), partner[5]},
        {QStringLiteral("制单日期"), core::formatShortDate(dateBox()->value())},
        {QStringLiteral("单据编号"), numberEdit()->text()},
    };
    // The two types print different variable names; the partner's contact column fills 经手人 on
    // purchase orders and 客户联系人 on sales orders.
    if (m_type == PurchaseOrder)
        vars << qMakePair(QStringLiteral("经办人"), handler)
             << qMakePair(QStringLiteral("交货日期"), delivery)
             << qMakePair(QStringLiteral("备注"), summary)
             << qMakePair(QStringLiteral("经手人"), partner[6]);
    else
        vars << qMakePair(QStringLiteral("客户联系人"), partner[6])
             << qMakePair(QStringLiteral("单据经办人"), handler)
             << qMakePair(QStringLiteral("交货日期"), delivery)
             << qMakePair(QStringLiteral("备注"), summary);
    return vars;
}

Tjhdd::Tjhdd(db::Connection &conn, QWidget *parent)
    : OrderWindow(conn, PurchaseOrder, parent)
{}

Txsdd::Txsdd(db::Connection &conn, QWidget *parent)
    : OrderWindow(conn, SalesOrder, parent)
{}

} // namespace documents::forms

JXC_REGISTER_WINDOW(Tjhdd, masterdata::forms::showModal<documents::forms::Tjhdd>)
JXC_REGISTER_WINDOW(Txsdd, masterdata::forms::showModal<documents::forms::Txsdd>)
