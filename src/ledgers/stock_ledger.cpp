/*
 * Loads a stock detail ledger. It resets its state and looks up the goods and warehouse names. It
 * takes today's stock as the known position, reads the period's lines as rows and the later lines
 * only as per-kind sums. From these it works out the position at the period's end, and
 * BackwardBalance works the opening back from there and runs the balance forward. Each run of the
 * balance, in load or hideReversed, must be followed by applyRunning to copy the running values
 * into the rows.
 */
#include "ledgers/stock_ledger.h"

#include "core/master_lookup.h"
#include "core/numeric.h"
#include "db/connection.h"
#include "ledgers/read_snapshot.h"

namespace ledgers {

void StockLedger::load(db::Connection &conn, const StockLedgerScope &scope, const Period &period)
{
    // The snapshot lives until load returns, so it covers every read below.
    const ReadSnapshot snapshot(conn);
    m_rows.clear();
    m_batchMode = scope.batch.has_value();
    // The amount is kept only for the goods over all warehouses, never for a batch.
    m_keepsAmount = !m_batchMode && scope.warehouse.isEmpty();
    m_goodsName.clear();
    m_warehouseName.clear();
    m_currentQuantity = 0;
    m_currentAmount = 0;

    const std::optional<core::GoodsRecord> goods =
        core::lookupGoods(conn, scope.goods, QStringLiteral("bm"));
    m_goodsFound = goods.has_value();
    if (goods)
        m_goodsName = goods->GoodsName;
    m_warehouseFound = false;
    if (!scope.warehouse.isEmpty()) {
        const QVariant name = conn.scalar(
            QStringLiteral("SELECT ckmc FROM ckbm WHERE ckbm = ?"), {scope.warehouse});
        m_warehouseFound = !name.isNull();
        m_warehouseName = name.toString();
    }

    // For unknown goods the balance gets a zero position and no movements, so the rows stay empty
    // and the opening is 0.
    if (!m_goodsFound) {
        m_balance.load({0, 0}, {}, period.end());
        return;
    }
    if (m_batchMode) {
        // A batch starts from the caller's quantity, and its amount stays 0.
        m_currentQuantity = scope.batchQuantity;
    } else if (scope.warehouse.isEmpty()) {
        m_currentQuantity = goods->GoodsStockQty;
        m_currentAmount = goods->GoodsStockAmount;
    } else {
        // For one warehouse the quantity is summed from sptz; a NULL sum converts to 0, and the
        // amount stays 0.
        m_currentQuantity =
            conn.scalar(QStringLiteral("SELECT sum(sl) FROM sptz WHERE spbm = ? AND ckbm = ?"),
                        {scope.goods, scope.warehouse})
                .toDouble();
    }

    MovementScope within;
    within.goods = scope.goods;
    within.warehouse = scope.warehouse;
    within.batch = scope.batch;
    within.from = period.start();
    within.before = period.endExclusive();
    // The id range is set only when the goods has at least manyLines lines, counted up to
    // manyLines.
    if (countMovementLines(conn, scope.goods, scope.manyLines) >= scope.manyLines)
        within.ids = periodIdRange(conn, period);
    const std::vector<MovementLine> lines = readMovementLines(conn, within);

    MovementScope later = within;
    // Later lines are bounded only by their start date, not by the period's ids.
    later.ids.reset();
    later.from = period.endExclusive();
    later.before = QDate();
    double laterSl = 0;
    double laterAmount = 0;
    const auto &kinds = stockMovementKinds();
    const std::vector<KindSums> sums = readMovementSums(conn, later);
    // sums[k] is taken to belong to kinds[k], and each sum is signed by its kind's direction.
    for (size_t k = 0; k < sums.size(); ++k) {
        laterSl += kinds[k].sign() * sums[k].sl;
        laterAmount += kinds[k].sign() * sums[k].ledgerAmount;
    }

    // The opening takes each line's amount by its table (je, or quantity x price); the
    // running amount moves by quantity x price on every row. The balance is handed the
    // position before the lines after the end, shifted by the difference of the two over
    // the listed lines, so that its opening is the opening the tables give.
    std::vector<BackwardBalance::Movement> movements;
    movements.reserve(lines.size());
    m_rows.reserve(lines.size());
    double difference = 0;
    for (const MovementLine &l : lines) {
        const StockMovementKind &k = l.movementKind();
        // Example: sl 2 at price 1.25 gives a running amount of 2.50. If the ledger amount is 2.40
        // on an In kind, difference grows by 0.10.
        const double running = core::roundTo(l.sl * l.price, core::AmountDecimals);
        difference += k.sign() * (running - l.ledgerAmount);
        movements.push_back({l.rq, {l.signedQuantity(), k.sign() * running}});
        Row r;
        r.kind = l.kind;
        r.id = l.id;
        r.hh = l.hh;
        r.djlx = l.djlx;
        r.hcbz = l.hcbz;
        r.hcd = l.hcd;
        r.rq = l.rq;
        r.djbh = l.djbh;
        r.zy = l.zy;
        (k.direction == Direction::In ? r.rksl : r.cksl) = l.sl;
        r.cbjj = l.price;
        m_rows.push_back(std::move(r));
    }
    // The position at the end is today's position less the net of later lines.
    const double quantityAtEnd =
        core::roundTo(m_currentQuantity - laterSl, core::QuantityDecimals);
    // Adding difference makes the backward run by running amounts land on the opening the tables
    // give, because the two per-line sums cancel out.
    const double amountAtEnd =
        m_keepsAmount ? core::roundTo(m_currentAmount - laterAmount + difference,
                                      core::AmountDecimals)
                      : 0.0;
    m_balance.load({quantityAtEnd, amountAtEnd}, std::move(movements), period.end());
    applyRunning();
}

void StockLedger::hideReversed(bool hide)
{
    // Rows with hcbz set are left out of the running values and keep the same opening.
    if (hide)
        m_balance.runForward([this](int i) { return !m_rows[size_t(i)].hcbz; });
    else
        m_balance.runForward();
    applyRunning();
}

void StockLedger::applyRunning()
{
    for (size_t r = 0; r < m_rows.size(); ++r) {
        const std::vector<double> &b = m_balance.running(int(r));
        m_rows[r].kcsl = b.at(0);
        // Without a kept amount, je is 0 on every row.
        m_rows[r].je = m_keepsAmount ? b.at(1) : 0.0;
    }
}

} // namespace ledgers
