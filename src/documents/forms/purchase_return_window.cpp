/*
 * Configures the document frame as the purchase return (type 2) and adds what the frame lacks. A
 * new line takes its price from the goods' last cost, and costing goes through the frame's
 * cost-method routine with a replaceable batch picker. The file also pulls lines from an earlier
 * receipt of the supplier and opens the refund history in Tfkgc. modeApplied disables each extra
 * button whose target window is not registered, and the button handlers themselves check the mode
 * before acting.
 */
#include "documents/forms/purchase_return_window.h"

#include "core/formats.h"
#include "core/message_boxes.h"
#include "core/shared_state.h"
#include "core/window_registry.h"
#include "db/connection.h"
#include "documents/document_service.h"
#include "documents/forms/batch_picker_window.h"
#include "documents/forms/goods_line_columns.h"
#include "documents/line_arithmetic.h"
#include "documents/return_lines.h"
#include "masterdata/forms/form_support.h"
#include "masterdata/forms/number_box.h"

#include <QPushButton>
#include <QSqlQuery>

namespace documents::forms {

namespace {

// Keys that tie each configured button to its signal connection and its enable check below.
const QString ReceiptButton = QStringLiteral("receipt");
const QString RefundsButton = QStringLiteral("refunds");

FrameConfig returnConfig()
{
    FrameConfig c;
    c.djlx = 2;
    c.title = QStringLiteral("____采购退货单____");
    c.layout = 2;
    c.reportKey = QStringLiteral("jhthd");
    c.header = {{HeaderSlot::Partner, QStringLiteral("供货单位")},
                {HeaderSlot::Warehouse, QStringLiteral("出货仓库")},
                {HeaderSlot::Department, QStringLiteral("部门")},
                {HeaderSlot::Handler, QStringLiteral("经手人")},
                {HeaderSlot::Account, QStringLiteral("收款账户")}};
    c.amountCaption = QStringLiteral("收款金额");
    c.columns = goodsLineColumns();
    c.buttons = {{ReceiptButton, QStringLiteral("原进货单"), ButtonMode::NewOnly},
                 {RefundsButton, QStringLiteral("收款过程"), ButtonMode::SavedStanding}};
    c.exitQuestion = QStringLiteral("单据是否保存。   ");
    return c;
}

} // namespace

Tjhthd::Tjhthd(db::Connection &conn, QWidget *parent)
    : DocumentFrame(conn, parent)
{
    build(returnConfig());
    // The discount typed on a return is first cut to two decimals.
    lineModel()->setCellRule(QStringLiteral("zk"), &setReturnDiscountCell);
    // The default picker runs the batch window modally and reads the choice from the shared state:
    // any DialogResult of 1 or more counts as a chosen batch.
    m_batchPicker = [this] {
        Txzpc picker(connection(), this);
        picker.exec();
        return core::shared().DialogResult >= 1;
    };
    connect(button(ReceiptButton), &QPushButton::clicked, this, &Tjhthd::takeEarlierReceipt);
    connect(button(RefundsButton), &QPushButton::clicked, this, &Tjhthd::showRefunds);
}

void Tjhthd::modeApplied()
{
    // A button whose target window is not registered is disabled, so it can never be pressed with
    // nothing to open.
    const core::WindowRegistry &reg = core::windows();
    if (!reg.isRegistered(QStringLiteral("Tdjyy")))
        button(ReceiptButton)->setEnabled(false);
    if (!reg.isRegistered(QStringLiteral("Tfkgc")))
        button(RefundsButton)->setEnabled(false);
}

void Tjhthd::applyPriceDefault(DocumentLine &line)
{
    const core::SharedState &s = core::shared();
    // Only a line still at price 0 is filled, and only when the setting asks for it, so a price
    // the operator typed is kept.
    if (line.dj == 0 && s.PurchasePriceFromGoods)
        line.dj = s.Goods.GoodsLastCost;
}

void Tjhthd::takeCost(int row)
{
    takeCostByMethod(row, m_batchPicker);
}

// The lines of an earlier receipt of the supplier, to send back all or part of it. The
// goods leave at the price they came in at, the receipt's discounted price, which is also
// the cost its batch is kept at, so that a batch line finds its batch again.
void Tjhthd::takeEarlierReceipt()
{
    // Works only in mode 1; in any other mode the button does nothing.
    if (mode() != 1)
        return;
    // Offers only this supplier's documents of type 1; the line builder is also given the shared
    // Result1 left by the pick.
    const std::optional<Document> receipt = pickEarlierOfPartner(1);
    if (!receipt)
        return;
    setLines(linesForReturn(*receipt, core::shared().Result1, ReturnCost::DiscountedPrice,
                            columnFlags(), settings().priceFormat));
}

QList<QPair<QString, QString>> Tjhthd::printVariables()
{
    // Starts as six empty strings, so an unknown supplier prints blanks and the indexes below stay
    // valid.
    QStringList supplier(6);
    db::Rows q = connection().exec(
        QStringLiteral("SELECT dwmc, dz, dh, khh, sh, yb FROM wldwbm WHERE dwbm = ?"),
        {document().header.dwbm});
    // found also decides the handler and the summary: without a supplier record those two print
    // empty as well.
    const bool found = q.next();
    if (found) {
        for (int i = 0; i < 6; ++i)
            supplier[i] = q.value(i).toString();
    }
    const DocumentHeader &h = document().header;
    return {
        {QStringLiteral("单位名称"), supplier[0]},
        {QStringLiteral("单位地址"), supplier[1]},
        {QStringLiteral("单位电话"), supplier[2]},
        {QStringLiteral("单位帐号"), supplier[3]},
        {QStringLiteral("单位税号"), supplier[4]},
        {QStringLiteral("单位邮编"), supplier[5]},
        {QStringLiteral("收付款账户"), headerEdit(HeaderSlot::Account)->text()},
        {QStringLiteral("收付金额"), amountBox()->text()},
        {QStringLiteral("制单日期"), core::formatShortDate(h.rq)},
        {QStringLiteral("单据编号"), h.djbh},
        {QStringLiteral("单据经办人"),
         found ? headerEdit(HeaderSlot::Handler)->text() : QString()},
        {QStringLiteral("备注"), found ? h.zy : QString()},
    };
}

void Tjhthd::showRefunds()
{
    // Needs a saved document with a positive id; a new one has no refunds to list.
    if (mode() == 1 || document().header.id <= 0)
        return;
    core::SharedState &s = core::shared();
    s.OpenId = document().header.id;
    // Param1 "1" makes Tfkgc list the fkd rows recorded against this document.
    s.Param1 = QStringLiteral("1");
    core::windows().open(QStringLiteral("Tfkgc"));
}

} // namespace documents::forms

JXC_REGISTER_WINDOW(Tjhthd, masterdata::forms::showModal<documents::forms::Tjhthd>)
