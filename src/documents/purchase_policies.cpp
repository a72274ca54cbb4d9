#include "documents/purchase_policies.h"

#include "core/balance_postings.h"
#include "core/numeric.h"
#include "db/connection.h"
#include "db/db_error.h"
#include "documents/order_linkage.h"

namespace documents {

namespace {

constexpr int Receipt = 1;
constexpr int Return = 2;
const QString PurchaseOrderLines = QStringLiteral("jhdd");

} // namespace

PurchasePolicy::PurchasePolicy(int djlx)
    : m_djlx(djlx)
{}

CheckRules PurchasePolicy::checkRules() const
{
    CheckRules rules;
    rules.partnerMessage = QStringLiteral("供货单位不能为空。  ");
    rules.checksPayment = true;
    // An amount without an account sends the clerk back to the amount.
    rules.accountFailureField = Field::Amount;
    rules.setsOutstanding = true;
    // The goods go into stock (or their payable moves) at the price typed: a price below 0
    // would give the stock a negative value. 0 stays allowed for goods received free.
    rules.priceRule = PriceRule::NotNegativeNamingLine;
    return rules;
}

std::optional<CheckFailure> PurchasePolicy::checkLine(PolicyContext &ctx, const Document &doc,
                                                      int index) const
{
    // A receipt line taken from an order names an order line; one deleted meanwhile would
    // leave the delivery nowhere to go.
    const DocumentLine &line = doc.lines.at(index);
    if (isReturn() || line.yyid <= 0)
        return std::nullopt;
    if (ctx.conn.scalar(QStringLiteral("SELECT hh FROM jhdd WHERE id = ? AND hh = ?"),
                        {line.yyid, line.yyhh})
            .isNull())
        return CheckFailure{orderLineMissingMessage(line), Field::Lines, index};
    return std::nullopt;
}

std::optional<core::StockMove> PurchasePolicy::stockMove(const DocumentHeader &header,
                                                         const DocumentLine &line,
                                                         Direction) const
{
    // A reversal line carries the negated quantity: the same routine undoes the save.
    if (isReturn())
        return core::StockMove{line.spbm, header.ckbm, line.ph, line.scrq, line.cbjj, line.sl,
                               false};
    return core::StockMove{line.spbm, header.ckbm, line.ph, line.scrq, line.zkdj, line.sl, true};
}

bool PurchasePolicy::postLine(PolicyContext &ctx, const DocumentHeader &header,
                              const DocumentLine &line, Direction direction) const
{
    return core::PostStockMove(ctx.conn, *PurchasePolicy::stockMove(header, line, direction));
}

void PurchasePolicy::lineExtras(PolicyContext &ctx, const DocumentHeader &,
                                const DocumentLine &line, Direction direction) const
{
    if (isReturn())
        return;
    // Goods kept out of stock get the price too.
    if (direction == Direction::Save && line.zkdj != 0)
        ctx.conn.defer(QStringLiteral("UPDATE spbm SET zxjj = ? WHERE spbm = ?"),
                       {core::roundQuantity(line.zkdj), line.spbm});
    if (line.yyid > 0 && !linkOrderLine(ctx.conn, PurchaseOrderLines, line, direction))
        throw PostingRefused(orderLineMissingMessage(line));
}

void PurchasePolicy::postHeader(PolicyContext &ctx, const DocumentHeader &h, Direction) const
{
    // A reversal header carries negated amounts, so the same statements undo the save.
    const double sign = isReturn() ? -1.0 : 1.0;
    core::AddPartnerBalance(ctx.conn, h.dwbm, QStringLiteral("yf"),
                            core::roundAmount(sign * (h.je - h.sfje)));
    if (h.sfje != 0)
        core::AddCashBalance(ctx.conn, h.xjyhbm, core::roundAmount(-sign * h.sfje));
}

DocumentLine PurchasePolicy::reversalLine(const DocumentLine &saved) const
{
    DocumentLine r = DocumentPolicy::reversalLine(saved);
    // A return's reference to the receipt it copied is only a note: its reversal moves no
    // order.
    if (isReturn()) {
        r.yyid = 0;
        r.yyhh = 0;
    }
    return r;
}

std::vector<std::shared_ptr<const DocumentPolicy>> purchasePolicies()
{
    return {std::make_shared<PurchasePolicy>(Receipt), std::make_shared<PurchasePolicy>(Return)};
}

} // namespace documents
