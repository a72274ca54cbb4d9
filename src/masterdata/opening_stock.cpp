/*
 * Handles the opening stock of goods: it lists active goods with their opening totals per
 * warehouse and writes opening quantities either as one average-cost figure per warehouse and
 * goods item or as separate batches with their own price. Each write keeps three levels in step
 * inside one transaction: the batch row in sppctz for batch saves, the warehouse row in sptz
 * through moveWarehouse(), and the goods row in spbm through lockGoods() and writeGoods(), where
 * opening values are set and running values shifted by the change. Every write checks the stock
 * right through mayWrite() before anything else, and a successful one returns the stored row to
 * show. The lists are loaded once and recomputed in memory for a chosen warehouse.
 */
#include "masterdata/opening_stock.h"

#include "core/message_boxes.h"
#include "core/numeric.h"
#include "core/rights_cache.h"
#include "db/connection.h"
#include "db/db_error.h"
#include "masterdata/opening_texts.h"

#include <QHash>
#include <QSqlQuery>

#include <functional>

namespace masterdata {

using opening::SaveOutcome;
using core::roundAmount;
using core::roundQuantity;

// The method code is trimmed first, so a cbsf padded with spaces still counts as the
// weighted-average method.
bool isWeightedAverage(const QString &cbsf)
{
    return cbsf.trimmed() == WeightedAverageMethod;
}

// Only the exact word qc selects Opening; every other word, an empty one included, selects
// Current. stockListModeWord writes qm for Current.
StockListMode stockListModeOf(const QString &word)
{
    return word == QLatin1String("qc") ? StockListMode::Opening : StockListMode::Current;
}

QString stockListModeWord(StockListMode mode)
{
    return mode == StockListMode::Opening ? QStringLiteral("qc") : QStringLiteral("qm");
}

QVector<StockGoodsRow> loadStockGoods(db::Connection &conn, StockListMode mode)
{
    // The price column follows the mode; the stock columns start at index 8, after the goods-info
    // columns read by readGoodsInfo.
    const QString price = mode == StockListMode::Opening ? QStringLiteral("qccbjj")
                                                         : QStringLiteral("cbjj");
    db::Rows q = conn.exec(QStringLiteral("SELECT %1, qckcsl, qckcje, %2, cbsf FROM spbm "
                                           "WHERE zz = 0 ORDER BY spbm")
                                .arg(opening::GoodsInfoColumns, price));
    QVector<StockGoodsRow> rows;
    while (q.next()) {
        StockGoodsRow r;
        opening::readGoodsInfo(q, r);
        r.qckcsl = roundQuantity(q.value(8).toDouble());
        r.qckcje = roundQuantity(q.value(9).toDouble());
        r.qccbjj = roundQuantity(q.value(10).toDouble());
        r.cbsf = q.value(11).toString();
        rows.append(r);
    }
    return rows;
}

QVector<WarehouseStockRow> loadWarehouseStock(db::Connection &conn, StockListMode mode)
{
    const QString quantity = mode == StockListMode::Opening ? QStringLiteral("qcsl")
                                                            : QStringLiteral("sl");
    // All warehouse rows of all goods come in one query and recomputeForWarehouse filters them in
    // memory; in Current mode the field named qcsl holds the running sl.
    db::Rows q = conn.exec(QStringLiteral("SELECT spbm, ckbm, %1 FROM sptz").arg(quantity));
    QVector<WarehouseStockRow> rows;
    while (q.next())
        rows.append({q.value(0).toString(), q.value(1).toString(), q.value(2).toDouble()});
    return rows;
}

void recomputeForWarehouse(QVector<StockGoodsRow> &goods, const QVector<WarehouseStockRow> &stock,
                           const QString &ckbm)
{
    // Totals are reset first, so a goods item with no stock row in the chosen warehouse shows 0.
    QHash<QString, int> byCode;
    for (int i = 0; i < goods.size(); ++i) {
        goods[i].qckcsl = 0;
        goods[i].qckcje = 0;
        byCode.insert(goods[i].spbm.toLower(), i);
    }
    // An empty warehouse code sums every warehouse.
    const QString wanted = ckbm.toLower();
    for (const WarehouseStockRow &s : stock) {
        if (!wanted.isEmpty() && s.ckbm.toLower() != wanted)
            continue;
        const auto it = byCode.constFind(s.spbm.toLower());
        if (it == byCode.constEnd())
            continue;
        goods[*it].qckcsl = roundQuantity(goods[*it].qckcsl + s.qcsl);
    }
    // The value comes from the summed quantity and the goods' single price, not from per-warehouse
    // values: 4 in one warehouse and 6 in another at price 2.5 give quantity 10 and value 25.
    for (StockGoodsRow &g : goods)
        g.qckcje = roundQuantity(g.qckcsl * g.qccbjj);
}

bool passesAmountFilter(const StockGoodsRow &row, opening::AmountFilter filter)
{
    // Zero means quantity and value are both exactly 0; the trailing return covers a filter value
    // outside the enum.
    const bool zero = row.qckcsl == 0 && row.qckcje == 0;
    switch (filter) {
    case opening::AmountFilter::All:
        return true;
    case opening::AmountFilter::Zero:
        return zero;
    case opening::AmountFilter::NonZero:
        return !zero;
    }
    return true;
}

bool passesCategoryFilter(const StockGoodsRow &row, const QString &flbm,
                          opening::AmountFilter filter)
{
    // An empty category code passes every row, and a code also passes the longer codes that begin
    // with it. Here the amount filter looks at the value alone, unlike passesAmountFilter, which
    // also needs the quantity to be 0.
    if (!row.fl.startsWith(flbm, Qt::CaseInsensitive))
        return false;
    switch (filter) {
    case opening::AmountFilter::All:
        return true;
    case opening::AmountFilter::Zero:
        return row.qckcje == 0;
    case opening::AmountFilter::NonZero:
        return row.qckcje != 0;
    }
    return true;
}

namespace {

// The opening columns of a goods row.
struct GoodsOpening
{
    double qckcsl = 0;
    double qckcje = 0;
    double qccbjj = 0;
};

// Locks the goods row for this transaction and reads its opening columns.
GoodsOpening lockGoods(db::Connection &conn, const QString &spbm)
{
    // lockRows returns how many rows it locked; 0 means the goods item no longer exists, and the
    // throw leaves the caller's transaction uncommitted instead of writing stock for a missing
    // item.
    if (opening::lockRows(conn, QStringLiteral("spbm"), QStringLiteral("qckcsl"),
                          QStringLiteral("spbm = ?"), {spbm})
        == 0)
        throw db::DbError(QStringLiteral("商品“%1”不存在，可能刚被其他工作站删除。").arg(spbm));
    const QVariantList r = opening::firstRow(
        conn, QStringLiteral("SELECT qckcsl, qckcje, qccbjj FROM spbm WHERE spbm = ?"), {spbm});
    return {roundQuantity(r.value(0).toDouble()), roundQuantity(r.value(1).toDouble()),
            roundQuantity(r.value(2).toDouble())};
}

// Writes the new opening columns and moves the running quantity and value by their
// change; the running average cost follows the new totals (rounded by `roundCost`)
// while the quantity is not 0.
void writeGoods(db::Connection &conn, const QString &spbm, const GoodsOpening &old,
                const GoodsOpening &now, const std::function<double(double)> &roundCost)
{
    const db::Dialect &d = conn.dialect();
    // The opening columns get the new values while running kcsl and kcje move in SQL by the
    // change, so stock posted since the opening entry stays in them: old qckcsl 10 and new 14 add
    // 4 to kcsl whatever it holds. The value change is taken between amount-rounded values.
    conn.execute(QStringLiteral("UPDATE spbm SET qckcsl = ?, qckcje = ?, qccbjj = ?, kcsl = %1, "
                                "kcje = %2 WHERE spbm = ?")
                     .arg(d.round(QStringLiteral("kcsl + ?"), core::QuantityDecimals),
                          d.round(QStringLiteral("kcje + ?"), core::AmountDecimals)),
                 {now.qckcsl, now.qckcje, now.qccbjj, roundQuantity(now.qckcsl - old.qckcsl),
                  roundAmount(roundAmount(now.qckcje) - roundAmount(old.qckcje)), spbm});
    const QVariantList totals = opening::firstRow(
        conn, QStringLiteral("SELECT kcsl, kcje FROM spbm WHERE spbm = ?"), {spbm});
    const double kcsl = roundQuantity(totals.value(0).toDouble());
    const double kcje = roundAmount(totals.value(1).toDouble());
    // With a running quantity of 0 the old average cost is kept; otherwise cbjj is running value
    // over running quantity, rounded by the caller's function: round6 for the average and
    // batch-insert saves, the price format for batch removal.
    if (kcsl != 0) {
        conn.execute(QStringLiteral("UPDATE spbm SET cbjj = ? WHERE spbm = ?"),
                     {roundCost(kcje / kcsl), spbm});
    }
}

double round6(double v)
{
    return roundQuantity(v);
}

} // namespace

OpeningStockStore::OpeningStockStore(db::Connection &conn, const core::RightsCache &rights)
    : m_conn(conn)
    , m_rights(rights)
{}

// Every write entry point calls this before validating or asking anything.
bool OpeningStockStore::mayWrite() const
{
    return m_rights.CheckRight(opening::StockRight, true);
}

// When the warehouse row is missing, rowExists is false and qcsl reads as 0 because value(0) of an
// empty list is an invalid variant. The price is the goods' single opening price, shared by every
// warehouse.
OpeningStockStore::AverageStart OpeningStockStore::averageStart(const QString &ckbm,
                                                                const QString &spbm)
{
    AverageStart start;
    const QVariantList w = opening::firstRow(
        m_conn, QStringLiteral("SELECT qcsl FROM sptz WHERE ckbm = ? AND spbm = ?"), {ckbm, spbm});
    start.rowExists = !w.isEmpty();
    start.qcsl = roundQuantity(w.value(0).toDouble());
    start.qccbjj = roundQuantity(
        m_conn.scalar(QStringLiteral("SELECT qccbjj FROM spbm WHERE spbm = ?"), {spbm}).toDouble());
    return start;
}

void OpeningStockStore::moveWarehouse(const QString &ckbm, const QString &spbm, double delta)
{
    // The warehouse row is created with zeros if missing so the update always finds it, while an
    // existing row is left as it is. Opening and running quantity move by the same delta, in SQL,
    // so quantities already posted to sl are kept.
    m_conn.execute(QStringLiteral("INSERT INTO sptz (ckbm, spbm, sl, qcsl) VALUES (?, ?, 0, 0) "
                                  "ON CONFLICT DO NOTHING"),
                   {ckbm, spbm});
    const db::Dialect &d = m_conn.dialect();
    m_conn.execute(QStringLiteral("UPDATE sptz SET qcsl = %1, sl = %2 WHERE ckbm = ? AND spbm = ?")
                       .arg(d.round(QStringLiteral("qcsl + ?"), core::QuantityDecimals),
                            d.round(QStringLiteral("sl + ?"), core::QuantityDecimals)),
                   {delta, delta, ckbm, spbm});
}

// Read after the commit so the grid shows what was stored; the value is the warehouse quantity
// times the goods' opening price.
OpeningStockStore::ShownRow OpeningStockStore::shownRow(const QString &ckbm, const QString &spbm)
{
    ShownRow row;
    row.quantity = roundQuantity(
        m_conn.scalar(QStringLiteral("SELECT qcsl FROM sptz WHERE ckbm = ? AND spbm = ?"),
                      {ckbm, spbm})
            .toDouble());
    row.price = roundQuantity(
        m_conn.scalar(QStringLiteral("SELECT qccbjj FROM spbm WHERE spbm = ?"), {spbm}).toDouble());
    row.value = roundQuantity(row.quantity * row.price);
    return row;
}

OpeningStockStore::Result OpeningStockStore::saveAverage(const QString &ckbm, const QString &spbm,
                                                         const AverageStart &start, double qcsl,
                                                         double qccbjj)
{
    qcsl = roundQuantity(qcsl);
    qccbjj = roundQuantity(qccbjj);
    Result result;
    if (!mayWrite()) {
        result.outcome = SaveOutcome::Refused;
        return result;
    }
    // An existing row with both values unchanged returns the default-constructed Result without
    // writing; a missing row is written even when both values are 0.
    if (start.rowExists && qcsl == start.qcsl && qccbjj == start.qccbjj)
        return result;
    if (qcsl < 0 || qccbjj < 0) {
        core::ShowInfo(openingtext::NegativeValues);
        result.outcome = SaveOutcome::Refused;
        return result;
    }
    if (qcsl > 0 && qccbjj == 0 && !core::Confirm(openingtext::ZeroCostQuestion)) {
        result.outcome = SaveOutcome::Declined;
        return result;
    }
    // The question looks at the stock as it is now, not as the list read it.
    const QVariantList now = opening::firstRow(
        m_conn, QStringLiteral("SELECT sl, qcsl FROM sptz WHERE ckbm = ? AND spbm = ?"),
        {ckbm, spbm});
    // Projected running quantity: current sl plus the change of the opening quantity. sl 3, stored
    // qcsl 8 and new qcsl 2 give -3, so the question is asked; a missing row reads as 0 and 0.
    const double after = roundQuantity(now.value(0).toDouble() + qcsl - now.value(1).toDouble());
    if (after < 0 && !core::Confirm(openingtext::NegativeStockQuestion)) {
        result.outcome = SaveOutcome::Declined;
        return result;
    }

    // Rows are taken in the order the stock postings take them (warehouse, then goods),
    // so that an opening entry and a posting never wait for each other crosswise.
    db::Transaction t(m_conn);
    m_conn.execute(QStringLiteral("INSERT INTO sptz (ckbm, spbm, sl, qcsl) VALUES (?, ?, 0, 0) "
                                  "ON CONFLICT DO NOTHING"),
                   {ckbm, spbm});
    // The opening quantity is read again under the lock, so delta is measured from the stored
    // value, not from what averageStart saw.
    opening::lockRows(m_conn, QStringLiteral("sptz"), QStringLiteral("qcsl"),
                      QStringLiteral("ckbm = ? AND spbm = ?"), {ckbm, spbm});
    const double oldQcsl = roundQuantity(
        m_conn.scalar(QStringLiteral("SELECT qcsl FROM sptz WHERE ckbm = ? AND spbm = ?"),
                      {ckbm, spbm})
            .toDouble());
    const double delta = roundQuantity(qcsl - oldQcsl);
    // The warehouse row is moved before the goods row is locked, keeping the lock order described
    // above.
    moveWarehouse(ckbm, spbm, delta);
    const GoodsOpening old = lockGoods(m_conn, spbm);

    GoodsOpening next;
    // The goods opening quantity moves by the same delta as the warehouse, so it stays the sum
    // over warehouses, and its value is rebuilt from the whole quantity and the one typed price:
    // old qckcsl 10, delta +4 and price 2 give qckcsl 14 and qckcje 28.
    next.qckcsl = roundQuantity(old.qckcsl + delta);
    next.qccbjj = qccbjj;
    next.qckcje = roundQuantity(next.qckcsl * qccbjj);
    writeGoods(m_conn, spbm, old, next, round6);
    t.commit();

    result.outcome = SaveOutcome::Saved;
    result.shown = shownRow(ckbm, spbm);
    return result;
}

QVector<OpeningBatch> OpeningStockStore::batches(const QString &ckbm, const QString &spbm)
{
    // Batches of one warehouse and goods item, oldest ID first.
    db::Rows q = m_conn.exec(QStringLiteral("SELECT ID, CKBM, SPBM, JJ, PH, SCRQ, SL, qcsl, GZBZ "
                                             "FROM sppctz WHERE CKBM = ? AND SPBM = ? ORDER BY ID"),
                              {ckbm, spbm});
    QVector<OpeningBatch> rows;
    while (q.next()) {
        OpeningBatch b;
        b.id = q.value(0).toLongLong();
        b.ckbm = q.value(1).toString();
        b.spbm = q.value(2).toString();
        b.jj = roundQuantity(q.value(3).toDouble());
        b.ph = q.value(4).toString();
        b.scrq = db::toDate(q.value(5));
        b.sl = roundQuantity(q.value(6).toDouble());
        b.qcsl = roundQuantity(q.value(7).toDouble());
        b.gzbz = q.value(8).toInt() != 0;
        rows.append(b);
    }
    return rows;
}

bool OpeningStockStore::isDeletable(const OpeningBatch &batch)
{
    // A batch can be removed only while no document has posted to it and its running quantity
    // still equals its opening quantity.
    return !batch.gzbz && roundQuantity(batch.sl) == roundQuantity(batch.qcsl);
}

OpeningStockStore::Result OpeningStockStore::removeBatch(qint64 id, const QString &priceFormat)
{
    Result result;
    if (!mayWrite()) {
        result.outcome = SaveOutcome::Refused;
        return result;
    }
    db::Transaction t(m_conn);
    // The batch is locked before it is read, so the deletability check and the delete see the same
    // row.
    opening::lockRows(m_conn, QStringLiteral("sppctz"), QStringLiteral("SL"),
                      QStringLiteral("ID = ?"), {id});
    db::Rows q = m_conn.exec(QStringLiteral("SELECT CKBM, SPBM, JJ, SL, qcsl, GZBZ FROM sppctz "
                                             "WHERE ID = ?"),
                              {id});
    if (!q.next())
        return result;  // gone meanwhile: nothing to take out
    OpeningBatch b;
    b.id = id;
    b.ckbm = q.value(0).toString();
    b.spbm = q.value(1).toString();
    b.jj = roundQuantity(q.value(2).toDouble());
    b.sl = roundQuantity(q.value(3).toDouble());
    b.qcsl = roundQuantity(q.value(4).toDouble());
    b.gzbz = q.value(5).toInt() != 0;
    q.finish();
    if (!isDeletable(b)) {
        t.commit();  // nothing written
        core::ShowInfo(openingtext::BatchInUse);
        result.outcome = SaveOutcome::Refused;
        return result;
    }

    // The order matches the other writes: batch row, then warehouse, then goods; the warehouse
    // quantity goes back by the batch's opening quantity.
    m_conn.execute(QStringLiteral("DELETE FROM sppctz WHERE ID = ?"), {id});
    moveWarehouse(b.ckbm, b.spbm, -b.qcsl);
    const GoodsOpening old = lockGoods(m_conn, b.spbm);

    const auto byPriceFormat = [&priceFormat](double v) {
        return opening::roundPrice(v, priceFormat);
    };
    GoodsOpening now;
    // Quantity and value come down by the batch's own share: qckcsl 20 with value 100, removing 5
    // at price 4, leaves 15 and 80, so the price becomes 80/15 rounded by the price format. When
    // nothing remains the old price is kept.
    now.qckcsl = roundQuantity(old.qckcsl - b.qcsl);
    now.qckcje = roundQuantity(old.qckcje - roundQuantity(b.qcsl * b.jj));
    now.qccbjj = now.qckcsl != 0 ? byPriceFormat(now.qckcje / now.qckcsl) : old.qccbjj;
    writeGoods(m_conn, b.spbm, old, now, byPriceFormat);
    t.commit();

    result.outcome = SaveOutcome::Saved;
    result.shown = shownRow(b.ckbm, b.spbm);
    return result;
}

bool OpeningStockStore::batchExists(const NewBatch &batch)
{
    // Two batches without a production date are the same batch.
    QString sql = QStringLiteral("SELECT count(*) FROM sppctz WHERE CKBM = ? AND SPBM = ? AND "
                                 "JJ = ? AND PH = ? AND ");
    // The batch number is compared trimmed and the price rounded, the same way insertBatch stores
    // them.
    QVariantList params{batch.ckbm, batch.spbm, roundQuantity(batch.jj), batch.ph.trimmed()};
    if (batch.scrq.isValid()) {
        sql += QStringLiteral("SCRQ = ?");
        params << batch.scrq;
    } else {
        sql += QStringLiteral("SCRQ IS NULL");
    }
    return m_conn.scalar(sql, params).toLongLong() > 0;
}

void OpeningStockStore::insertBatch(const NewBatch &batch)
{
    // Runs inside the caller's transaction and opens none itself; addBatch and restoreBatch check
    // for duplicates before calling it.
    const double qcsl = roundQuantity(batch.qcsl);
    const double jj = roundQuantity(batch.jj);
    // A new batch's running quantity is its opening quantity.
    m_conn.execute(QStringLiteral("INSERT INTO sppctz (CKBM, SPBM, JJ, PH, SCRQ, SL, qcsl, GZBZ) "
                                  "VALUES (?, ?, ?, ?, ?, ?, ?, 0)"),
                   {batch.ckbm, batch.spbm, jj, batch.ph.trimmed(),
                    batch.scrq.isValid() ? QVariant(batch.scrq) : QVariant(), qcsl, qcsl});
    moveWarehouse(batch.ckbm, batch.spbm, qcsl);
    const GoodsOpening old = lockGoods(m_conn, batch.spbm);

    GoodsOpening now;
    now.qckcsl = roundQuantity(old.qckcsl + qcsl);
    now.qckcje = roundQuantity(old.qckcje + roundQuantity(qcsl * jj));
    // The new average price is total value over total quantity: 10 units at value 50 plus a batch
    // of 5 at 8 give 15 and 90, so price 6.
    now.qccbjj = now.qckcsl != 0 ? roundQuantity(now.qckcje / now.qckcsl) : old.qccbjj;
    writeGoods(m_conn, batch.spbm, old, now, round6);
}

OpeningStockStore::Result OpeningStockStore::addBatch(const NewBatch &batch)
{
    Result result;
    if (!mayWrite()) {
        result.outcome = SaveOutcome::Refused;
        return result;
    }
    const double qcsl = roundQuantity(batch.qcsl);
    const double jj = roundQuantity(batch.jj);
    // Checks run in this order: right, negative values, zero quantity, then the zero-price
    // question; only the last one is the user's choice and yields Declined.
    if (qcsl < 0 || jj < 0) {
        core::ShowInfo(openingtext::NegativeBatchValues);
        result.outcome = SaveOutcome::Refused;
        return result;
    }
    if (qcsl == 0) {
        core::ShowInfo(openingtext::ZeroBatchQuantity);
        result.outcome = SaveOutcome::Refused;
        return result;
    }
    if (jj == 0 && !core::Confirm(openingtext::ZeroCostQuestion)) {
        result.outcome = SaveOutcome::Declined;
        return result;
    }
    {
        // The duplicate check and the insert run in one transaction; a duplicate commits with
        // nothing written and is reported.
        db::Transaction t(m_conn);
        if (batchExists(batch)) {
            t.commit();  // nothing written
            core::ShowInfo(openingtext::DuplicateBatch);
            result.outcome = SaveOutcome::Refused;
            return result;
        }
        insertBatch(batch);
        t.commit();
    }
    result.outcome = SaveOutcome::Saved;
    result.shown = shownRow(batch.ckbm, batch.spbm);
    return result;
}

OpeningStockStore::Result OpeningStockStore::restoreBatch(const OpeningBatch &batch)
{
    // Puts a removed batch back from its stored fields; unlike addBatch there are no value checks
    // or questions, and a duplicate is refused without a message.
    const NewBatch again{batch.ckbm, batch.spbm, batch.qcsl, batch.jj, batch.ph, batch.scrq};
    Result result;
    if (!mayWrite()) {
        result.outcome = SaveOutcome::Refused;
        return result;
    }
    {
        db::Transaction t(m_conn);
        if (batchExists(again)) {
            result.outcome = SaveOutcome::Refused;
            return result;
        }
        insertBatch(again);
        t.commit();
    }
    result.outcome = SaveOutcome::Saved;
    result.shown = shownRow(batch.ckbm, batch.spbm);
    return result;
}

QVector<WarehouseQuantity> OpeningStockStore::distribution(const QString &spbm, StockListMode mode)
{
    const QString quantity = mode == StockListMode::Opening ? QStringLiteral("qcsl")
                                                            : QStringLiteral("sl");
    // Warehouse codes are matched in lower case; when two stock rows differ only by case, the
    // first in ckbm order is kept.
    QHash<QString, double> stock;
    db::Rows s = m_conn.exec(
        QStringLiteral("SELECT ckbm, %1 FROM sptz WHERE spbm = ? ORDER BY ckbm").arg(quantity),
        {spbm});
    while (s.next()) {
        const QString key = s.value(0).toString().toLower();
        if (!stock.contains(key))
            stock.insert(key, roundQuantity(s.value(1).toDouble()));
    }
    QVector<WarehouseQuantity> rows;
    // Every warehouse is listed in code order, with 0 where it holds no stock row for the goods
    // item.
    db::Rows w = m_conn.exec(QStringLiteral("SELECT ckbm, ckmc FROM ckbm ORDER BY ckbm"));
    while (w.next()) {
        const QString code = w.value(0).toString();
        rows.append({code, w.value(1).toString(), stock.value(code.toLower(), 0.0)});
    }
    return rows;
}

} // namespace masterdata
