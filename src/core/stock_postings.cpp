// Goods stock postings: goods totals with the moving average cost, stock per warehouse
// and stock per batch.
#include "core/balance_postings.h"

#include "core/numeric.h"
#include "core/posting_support.h"
#include "db/connection.h"
#include "db/db_error.h"

namespace core {

namespace {

using posting::code;
using posting::plusRounded;

const QString BatchCostMethod = QStringLiteral("指定批次法");

// The condition that finds one batch (warehouse, goods, unit cost, number, production
// date) and its bound values.
struct BatchKey
{
    QString where;
    QVariantList params;
};

BatchKey batchKey(const QString &spbm, const QString &ckbm, const QString &ph, const QDate &scrq,
                  double unitCost)
{
    const bool dated = scrq.isValid();
    // Two batches without a production date are the same batch.
    BatchKey key{QStringLiteral(" WHERE CKBM = ? AND SPBM = ? AND JJ = ? AND PH = ? AND ")
                     + (dated ? QStringLiteral("SCRQ = ?") : QStringLiteral("SCRQ IS NULL")),
                 {code(ckbm), code(spbm), unitCost, code(ph)}};
    if (dated)
        key.params << scrq;
    return key;
}

// Whether a stock-in of a negative quantity must be refused before anything is written:
// goods costed by batch whose batch has no row (a new batch never starts below zero).
bool refusedNegativeReceipt(db::Connection &conn, const QString &spbm, const QString &ckbm,
                            const QString &ph, const QDate &scrq, double unitCost)
{
    const QVariant method = conn.scalar(
        QStringLiteral("SELECT coalesce(cbsf, '') FROM spbm WHERE spbm = ?"), {code(spbm)});
    if (method.isNull() || method.toString().trimmed() != BatchCostMethod)
        return false;
    const BatchKey key = batchKey(spbm, ckbm, ph, scrq, unitCost);
    return conn.scalar(QStringLiteral("SELECT 1 FROM sppctz") + key.where, key.params).isNull();
}

// Moves the batch by `delta`. A missing batch is created with `delta` as its quantity,
// except that a new batch never starts below zero when `refuseNewNegative` is set (false
// is returned, nothing written). A new row keeps the default posted flag; a moved
// existing row is flagged as posted.
bool moveBatch(db::Connection &conn, const QString &spbm, const QString &ckbm, const QString &ph,
               const QDate &scrq, double unitCost, double delta, bool refuseNewNegative)
{
    const bool dated = scrq.isValid();
    const BatchKey batch = batchKey(spbm, ckbm, ph, scrq, unitCost);
    const QString &where = batch.where;
    const QVariantList &key = batch.params;
    const QString update = QStringLiteral("UPDATE sppctz SET GZBZ = 1, SL = ")
        + plusRounded(conn, QStringLiteral("SL"), QuantityDecimals) + where;

    for (int attempt = 0; attempt < 2; ++attempt) {
        if (conn.execute(update, QVariantList{delta} + key) > 0)
            return true;
        if (refuseNewNegative && delta < 0)
            return false;
        if (posting::insertIfAbsent(
                conn,
                QStringLiteral("INSERT INTO sppctz (CKBM, SPBM, SL, JJ, PH, SCRQ) "
                               "VALUES (?, ?, ?, ?, ?, ?)"),
                {code(ckbm), code(spbm), delta, unitCost, code(ph),
                 dated ? QVariant(scrq) : QVariant()}))
            return true;
        // Another workstation has just created the batch: move it.
    }
    throw db::DbError(QStringLiteral("batch of %1 in %2 can be neither moved nor created")
                          .arg(spbm, ckbm));
}

// Moves the stock of the goods in the warehouse by `delta`, creating the row when missing.
void moveWarehouse(db::Connection &conn, const QString &spbm, const QString &ckbm, double delta)
{
    const QString update = QStringLiteral("UPDATE sptz SET sl = ")
        + plusRounded(conn, QStringLiteral("sl"), QuantityDecimals)
        + QStringLiteral(" WHERE ckbm = ? AND spbm = ?");
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (conn.execute(update, {delta, code(ckbm), code(spbm)}) > 0)
            return;
        if (posting::insertIfAbsent(
                conn, QStringLiteral("INSERT INTO sptz (ckbm, spbm, sl) VALUES (?, ?, ?)"),
                {code(ckbm), code(spbm), delta}))
            return;
    }
    throw db::DbError(QStringLiteral("stock of %1 in %2 can be neither moved nor created")
                          .arg(spbm, ckbm));
}

// Moves the goods totals and returns the goods' costing method. The new totals come back
// from the relative update itself (the row is this transaction's until it ends), and the
// moving average cost is derived from them; it is written only when it changes, which a
// stock-out at the average cost mostly does not.
QString moveGoodsTotals(db::Connection &conn, const QString &spbm, double quantity,
                        double amount)
{
    const QVariantList totals = conn.firstRow(
        QStringLiteral("UPDATE spbm SET gzbz = 1, kcsl = %1, kcje = %2 WHERE spbm = ? "
                       "RETURNING kcsl, kcje, cbjj, coalesce(cbsf, '')")
            .arg(plusRounded(conn, QStringLiteral("kcsl"), QuantityDecimals),
                 plusRounded(conn, QStringLiteral("kcje"), AmountDecimals)),
        {quantity, amount, code(spbm)});
    if (totals.isEmpty())
        throw db::DbError(QStringLiteral("goods %1 not found").arg(spbm));
    const double kcsl = roundQuantity(totals.at(0).toDouble());
    const double kcje = roundAmount(totals.at(1).toDouble());
    if (kcsl != 0) {
        const double cbjj = roundQuantity(kcje / kcsl);
        if (cbjj != totals.at(2).toDouble())
            conn.execute(QStringLiteral("UPDATE spbm SET cbjj = ? WHERE spbm = ?"),
                         {cbjj, code(spbm)});
    } else if (kcje != 0) {
        // No quantity, no value: what rounding left over must not flow into the next
        // average. The unit cost keeps its last value.
        conn.execute(QStringLiteral("UPDATE spbm SET kcje = 0 WHERE spbm = ?"), {code(spbm)});
    }
    return totals.at(3).toString();
}

// Common body of StockIn (`inward`) and StockOut.
bool postStock(db::Connection &conn, const QString &spbm, const QString &ckbm, const QString &ph,
               const QDate &scrq, double unitCost, double qty, bool inward)
{
    posting::requireTransaction(conn, inward ? "StockIn" : "StockOut");
    if (posting::isSkippedGoods(spbm))
        return true;

    // Batches are found again by their cost as stored: to 6 decimals.
    const double cost = roundQuantity(unitCost);
    const double quantity = roundQuantity(qty);
    const double amount = roundAmount(quantity * cost);
    const double delta = posting::directed(quantity, inward);

    // Refused before any write, so that a refusal leaves nothing to undo.
    if (inward && delta < 0 && refusedNegativeReceipt(conn, spbm, ckbm, ph, scrq, cost))
        return false;
    // The goods row first: its update hands back the costing method, and every posting
    // of the goods takes the rows of one goods in the same order.
    const QString method =
        moveGoodsTotals(conn, spbm, delta, posting::directed(amount, inward));
    if (method.trimmed() == BatchCostMethod) {
        // A new batch never starts below zero by a stock-in (a reversal of a receipt whose
        // batch has gone); a stock-out may drive a batch negative, as any stock.
        if (!moveBatch(conn, spbm, ckbm, ph, scrq, cost, delta, inward))
            return false;
    }
    moveWarehouse(conn, spbm, ckbm, delta);
    return true;
}

} // namespace

bool IsNoStockGoodsCode(const QString &code)
{
    return code.size() >= 2
        && code.left(2).compare(QLatin1String("FW"), Qt::CaseInsensitive) == 0;
}

bool StockIn(db::Connection &conn, const QString &spbm, const QString &ckbm, const QString &ph,
             const QDate &scrq, double unitCost, double qty)
{
    return postStock(conn, spbm, ckbm, ph, scrq, unitCost, qty, true);
}

bool StockOut(db::Connection &conn, const QString &spbm, const QString &ckbm, const QString &ph,
              const QDate &scrq, double unitCost, double qty)
{
    return postStock(conn, spbm, ckbm, ph, scrq, unitCost, qty, false);
}

} // namespace core
