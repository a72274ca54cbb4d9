/*
 * Holds the sales rules the document layer asks of one policy per type: the four types served here
 * all share SalesPolicy, which tells them apart through isReturn() and isRetail(). Checking asks
 * for a partner and payment, warns on prices below the minimum, and questions the collection term
 * and credit limit of plain sales. Posting moves stock per line, and per header the receivable,
 * cash and member-card balances, and links order lines. The helpers after the policies check
 * member cards and build the confirmation texts.
 */
#include "documents/sales_policies.h"

#include "core/balance_postings.h"
#include "core/formats.h"
#include "core/message_boxes.h"
#include "core/numeric.h"
#include "db/connection.h"
#include "db/db_error.h"
#include "documents/order_linkage.h"

#include <QSqlQuery>

namespace documents {

namespace {

// Only Sale (4) gets the skrq header date, the minimum-price warning, the credit questions, the
// goods price update and the order linkage.
constexpr int Sale = 4;
constexpr int SalesReturn = 5;
constexpr int RetailSale = 7;
constexpr int RetailReturn = 8;

} // namespace

SalesPolicy::SalesPolicy(int djlx)
    : m_djlx(djlx)
{}

CheckRules SalesPolicy::checkRules() const
{
    CheckRules rules;
    rules.partnerMessage = isReturn() ? QStringLiteral("退货单位不能为空。  ")
                                      : QStringLiteral("购货单位不能为空。  ");
    rules.checksPayment = true;
    // The return sends an account missing to its refund amount.
    rules.accountFailureField = isReturn() ? Field::Amount : Field::Account;
    if (isRetail()) {
        // The retail desks ask for neither department nor handler, refuse a line without a
        // price, and keep the amount due in sfje with nothing outstanding.
        rules.checksDepartmentAndHandler = false;
        rules.priceRule = PriceRule::Positive;
        rules.accountFailureField = Field::Amount;
    } else {
        // Wholesale types keep the unpaid part outstanding, which postHeader books to the
        // partner's ys balance as je - sfje.
        rules.setsOutstanding = true;
    }
    return rules;
}

void SalesPolicy::fillNewHeader(DocumentHeader &header, const DocumentSettings &settings) const
{
    if (m_djlx == Sale)
        header.extra.insert(QStringLiteral("skrq"), settings.businessDate);
}

std::optional<CheckFailure> SalesPolicy::checkLine(PolicyContext &ctx, const Document &doc,
                                                   int index) const
{
    // A line whose goods are missing from doc.goods passes; e.g. zkdj 8 under zdsj 10 asks the
    // user, and a No fails the check at this line's index.
    if (m_djlx != Sale || !ctx.settings.warnBelowMinPrice)
        return std::nullopt;
    const DocumentLine &line = doc.lines.at(index);
    const GoodsInfo *goods = doc.goods.find(line.spbm);
    if (goods && line.zkdj < goods->zdsj && !core::Confirm(belowMinPriceQuestion(line.spbm)))
        return CheckFailure{QString(), Field::Lines, index};
    return std::nullopt;
}

std::optional<CheckFailure> SalesPolicy::checkDocument(PolicyContext &ctx,
                                                       const Document &doc) const
{
    const DocumentHeader &h = doc.header;
    // A sale with ye at or below zero, or a partner not found in wldwbm, skips both questions.
    if (m_djlx != Sale || h.ye <= 0)
        return std::nullopt;
    db::Rows q = ctx.conn.exec(
        QStringLiteral("SELECT skqx, ysksx, qmys - qmyf FROM wldwbm WHERE dwbm = ?"), {h.dwbm});
    if (!q.next())
        return std::nullopt;
    const int term = q.value(0).toInt();
    const double limit = q.value(1).toDouble();
    const double balance = q.value(2).toDouble();
    // The query is finished before any dialog is shown.
    q.finish();
    const QDate collection = h.dateExtra(QStringLiteral("skrq"));
    // Asked only with a positive term and both dates valid: term 30 with skrq 35 days after rq
    // asks, defaulting to No.
    if (term > 0 && collection.isValid() && h.rq.isValid() && h.rq.daysTo(collection) > term
        && !core::ConfirmDefaultNo(CollectionTermQuestion))
        return CheckFailure{QString(), Field::CollectionDate, -1};
    // The partner's qmys - qmyf plus this document's ye, rounded: a balance of 900 and ye 200 give
    // 1100, which against a limit of 1000 asks.
    const double accumulated = core::roundAmount(balance + h.ye);
    if (accumulated > limit && !core::ConfirmDefaultNo(creditLimitQuestion(accumulated)))
        return CheckFailure{QString(), Field::Amount, -1};
    return std::nullopt;
}

std::optional<core::StockMove> SalesPolicy::stockMove(const DocumentHeader &header,
                                                      const DocumentLine &line, Direction) const
{
    // A reversal line carries the negated quantity: the same routine undoes the save.
    return core::StockMove{line.spbm, header.ckbm, line.ph, line.scrq, line.cbjj, line.sl,
                           isReturn()};
}

bool SalesPolicy::postLine(PolicyContext &ctx, const DocumentHeader &header,
                           const DocumentLine &line, Direction direction) const
{
    return core::PostStockMove(ctx.conn, *SalesPolicy::stockMove(header, line, direction));
}

void SalesPolicy::lineExtras(PolicyContext &ctx, const DocumentHeader &,
                             const DocumentLine &line, Direction direction) const
{
    if (m_djlx != Sale)
        return;
    // The goods' ysj1 takes the rounded discounted price only on save, with a positive price and
    // the setting on, as a deferred update.
    if (direction == Direction::Save && line.zkdj > 0 && ctx.settings.salesPriceUpdatesGoods)
        ctx.conn.defer(QStringLiteral("UPDATE spbm SET ysj1 = ? WHERE spbm = ?"),
                       {core::roundQuantity(line.zkdj), line.spbm});
    // A line taken from an order (yyid above 0) links to xsdd in either direction; a failed link
    // throws PostingRefused with the line's message.
    if (line.yyid > 0 && !linkOrderLine(ctx.conn, QStringLiteral("xsdd"), line, direction))
        throw PostingRefused(orderLineMissingMessage(line));
}

void SalesPolicy::postHeader(PolicyContext &ctx, const DocumentHeader &h,
                             Direction direction) const
{
    // Money moves out on a return.
    const double sign = isReturn() ? -1.0 : 1.0;
    // Retail books no partner balance: a sale with je 100 and sfje 40 adds 60 to ys, and a return
    // of the same takes 60 off.
    if (!isRetail())
        core::AddPartnerBalance(ctx.conn, h.dwbm, QStringLiteral("ys"),
                                core::roundAmount(sign * (h.je - h.sfje)));
    // Cash paid moves the xjyhbm balance by sign * sfje, whatever the direction.
    if (h.sfje != 0)
        core::AddCashBalance(ctx.conn, h.xjyhbm, sign * h.sfje);
    const QString kh = h.textExtra(QStringLiteral("kh"));
    // The member card records the business date and the signed total as its last amount, and adds
    // that total to ljje, only on save.
    if (direction == Direction::Save && !kh.isEmpty())
        ctx.conn.defer(QStringLiteral("UPDATE hyk SET scrq = ?, scje = ?, ljje = ljje + ? "
                                      "WHERE kh = ?"),
                       {ctx.settings.businessDate, sign * h.je, sign * h.je, kh});
}

DocumentLine SalesPolicy::reversalLine(const DocumentLine &saved) const
{
    // Sales' reversals keep yyid and yyhh, so lineExtras links the order line again in the
    // reversal direction.
    DocumentLine r = DocumentPolicy::reversalLine(saved);
    // A return's reversal refers to no sale.
    if (isReturn()) {
        r.yyid = 0;
        r.yyhh = 0;
    }
    return r;
}

std::vector<std::shared_ptr<const DocumentPolicy>> salesPolicies()
{
    // One shared policy per type, differing only in m_djlx.
    return {std::make_shared<SalesPolicy>(Sale), std::make_shared<SalesPolicy>(SalesReturn),
            std::make_shared<SalesPolicy>(RetailSale),
            std::make_shared<SalesPolicy>(RetailReturn)};
}

bool memberCardUsable(db::Connection &conn, const QString &kh, const QDate &businessDate)
{
    // Usable means the card exists with sybz 0 and yxrq not before the business date; no row gives
    // a null value, hence false.
    return !conn.scalar(QStringLiteral("SELECT kh FROM hyk WHERE kh = ? AND sybz = 0 "
                                       "AND yxrq >= ?"),
                        {kh, businessDate})
                .isNull();
}

QString belowMinPriceQuestion(const QString &spbm)
{
    return spbm + QStringLiteral("商品低于最低售价是否继续？");
}

QString creditLimitQuestion(double accumulatedReceivable)
{
    // The accumulated receivable is written with formatGeneral.
    return QStringLiteral("应收款已超过受信额度，累计应收款为")
        + core::formatGeneral(accumulatedReceivable) + QStringLiteral(",是否继续？");
}

} // namespace documents
