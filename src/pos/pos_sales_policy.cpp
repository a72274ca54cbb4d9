/*
 * Holds the till's sales rules. The header checks confirm that the settings' cash account and
 * warehouse exist. A sale's stock-out reads the warehouse and batch balances back after
 * core::StockOut and refuses when either is negative. The line arithmetic turns a line's share of
 * the amount due into its list amount, discount and discounted price. postLine sends a saved sale
 * (djlx 4) to StockOutPos and every other case to SalesPolicy::postLine, and deriveLine hands each
 * line to tillLineAmounts.
 */
#include "pos/pos_sales_policy.h"

#include "core/balance_postings.h"
#include "core/numeric.h"
#include "db/connection.h"

namespace pos {

namespace {

// Compared with the trimmed spbm.cbsf of the goods; only goods with this cost method also have
// their sppctz batch row read back.
const QString BatchCostMethod = QStringLiteral("指定批次法");

} // namespace

bool StockOutPos(db::Connection &conn, const QString &spbm, const QString &ckbm,
                 const QString &ph, const QDate &scrq, double unitCost, double qty)
{
    // The general stock-out runs first, and its failure is returned as is, before any read-back.
    if (!core::StockOut(conn, spbm, ckbm, ph, scrq, unitCost, qty))
        return false;
    // Goods that core::IsNoStockGoodsCode flags keep no balance to check, so the stock-out alone
    // decides for them.
    if (core::IsNoStockGoodsCode(spbm))
        return true;
    // The rows are this transaction's from the relative update on, so what is read back is
    // what another till can only see after we end.
    const QVariant warehouse = conn.scalar(
        QStringLiteral("SELECT sl FROM sptz WHERE ckbm = ? AND spbm = ?"), {ckbm, spbm});
    // A missing sptz row refuses just like a negative balance. Rounding first keeps a floating
    // residue below the rounding step from refusing a sale that empties the warehouse exactly.
    if (warehouse.isNull() || core::roundQuantity(warehouse.toDouble()) < 0)
        return false;
    const QVariant method =
        conn.scalar(QStringLiteral("SELECT cbsf FROM spbm WHERE spbm = ?"), {spbm});
    if (method.toString().trimmed() != BatchCostMethod)
        return true;
    // A valid production date is matched with SCRQ = ?, and an invalid QDate selects the undated
    // batch with SCRQ IS NULL. The date is bound only in the first case, so the placeholders and
    // the bound values stay in step.
    const bool dated = scrq.isValid();
    QVariantList key{ckbm, spbm, core::roundQuantity(unitCost), ph};
    if (dated)
        key << scrq;
    const QVariant batch = conn.scalar(
        QStringLiteral("SELECT SL FROM sppctz WHERE CKBM = ? AND SPBM = ? AND JJ = ? AND PH = ? "
                       "AND ")
            + (dated ? QStringLiteral("SCRQ = ?") : QStringLiteral("SCRQ IS NULL")),
        key);
    // A missing batch row refuses as well as a negative batch quantity.
    return !batch.isNull() && core::roundQuantity(batch.toDouble()) >= 0;
}

QString missingAccountMessage(const QString &code)
{
    return QStringLiteral("收款账户“%1”不存在，本次交易没有保存。请在 POS 选项（业务规则）中检查"
                          "“收款帐户编号”。")
        .arg(code);
}

QString missingWarehouseMessage(const QString &code)
{
    return QStringLiteral("仓库“%1”不存在，本次交易没有保存。请在 POS 选项（业务规则）中检查"
                          "“出货仓库编号”。")
        .arg(code);
}

std::optional<documents::CheckFailure> PosSalesPolicy::checkHeaderFields(
    documents::PolicyContext &ctx, const documents::Document &doc) const
{
    const documents::DocumentHeader &h = doc.header;
    // Each check is a lookup that returns null when no row has the code. The account is checked
    // before the warehouse, so a bill missing both reports only the account. Row -1 marks a header
    // field rather than a line.
    if (ctx.conn.scalar(QStringLiteral("SELECT bm FROM xjyhbm WHERE bm = ?"), {h.xjyhbm})
            .isNull())
        return documents::CheckFailure{missingAccountMessage(h.xjyhbm),
                                       documents::Field::Account, -1};
    if (ctx.conn.scalar(QStringLiteral("SELECT ckbm FROM ckbm WHERE ckbm = ?"), {h.ckbm})
            .isNull())
        return documents::CheckFailure{missingWarehouseMessage(h.ckbm),
                                       documents::Field::Warehouse, -1};
    return std::nullopt;
}

bool PosSalesPolicy::postLine(documents::PolicyContext &ctx,
                              const documents::DocumentHeader &header,
                              const documents::DocumentLine &line,
                              documents::Direction direction) const
{
    // Only a sale being saved gets the non-negative stock-out, matching refusesShortStock; returns
    // (5) and the other directions go through the ordinary sales posting.
    if (djlx() == 4 && direction == documents::Direction::Save)
        return StockOutPos(ctx.conn, line.spbm, header.ckbm, line.ph, line.scrq, line.cbjj,
                           line.sl);
    return SalesPolicy::postLine(ctx, header, line, direction);
}

void PosSalesPolicy::deriveLine(documents::DocumentLine &line,
                                const documents::DocumentSettings &) const
{
    tillLineAmounts(line);
}

void tillLineAmounts(documents::DocumentLine &l)
{
    // hsje is read before it is overwritten. Worked through: sl 3, dj 10 and hsje 27 give je 30,
    // zkje and hsje 27, zk 0.9, and zkdj and hsdj 9.
    const double amount = core::roundAmount(l.hsje);
    l.je = core::roundAmount(l.sl * l.dj);
    l.zkje = amount;
    l.hsje = amount;
    l.sll = 0;
    l.sj = 0;
    // The discount as it came out: the line's own times the bill's, as shared out.
    if (l.je != 0)
        l.zk = core::roundTo(amount / l.je, 2);
    // With je 0 the discount zk keeps its previous value, and with sl 0 the discounted price is 0,
    // so neither division is done by zero.
    l.zkdj = l.sl != 0 ? core::roundQuantity(amount / l.sl) : 0;
    l.hsdj = l.zkdj;
}

QString PosSalesPolicy::refusalMessage(const documents::DocumentLine &line) const
{
    // The goods code is put straight in front of the text, with no separator.
    return line.spbm + QStringLiteral("商品库存数量不够，本次交易没有保存。");
}

} // namespace pos
