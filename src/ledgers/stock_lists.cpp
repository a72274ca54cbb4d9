/*
 * Gives three stock lists, each read under a ReadSnapshot. stocktakingSheet turns the shown goods
 * into stocktaking rows, one per batch where the goods is batch-costed. stockAlarms lists goods
 * above their upper limit or below their lower limit. expiringBatches lists batches whose
 * production date plus shelf life falls on or before a cut-off.
 */
#include "ledgers/stock_lists.h"

#include "core/numeric.h"
#include "db/connection.h"
#include "ledgers/sql_condition.h"
#include "ledgers/read_snapshot.h"
#include "db/folded_key.h"

#include <QHash>
#include <QSqlQuery>

namespace ledgers {

namespace {

const QString AverageCost = QStringLiteral("加权平均法");

} // namespace

std::vector<StocktakingRow> stocktakingSheet(db::Connection &conn,
                                             const std::vector<StockListGoods> &shown,
                                             const QString &warehouse)
{
    const ReadSnapshot snapshot(conn);
    struct Batch
    {
        double sl, jj;
        QString ph;
        QDate scrq;
    };
    // The batches by goods (codes compare without case, as the masters do).
    QHash<QString, std::vector<Batch>> batches;
    bool read = false;
    std::vector<StocktakingRow> rows;
    rows.reserve(shown.size());
    for (const StockListGoods &g : shown) {
        // Goods using the AverageCost method, or with a quantity rounding to 0, keep a single row
        // as shown, without batch data.
        if (g.cbsf.trimmed() == AverageCost
            || core::roundTo(g.qckcsl, core::AmountDecimals) == 0) {
            rows.push_back({g, {}, {}});
            continue;
        }
        // The batch table is read once, on first need, in one query for the whole warehouse (or
        // all warehouses), holding only batches with SL > 0.
        if (!read) {
            read = true;
            SqlCondition c;
            c.add(QStringLiteral("SL > 0"));
            if (!warehouse.isEmpty())
                c.add(QStringLiteral("CKBM = ?"), {warehouse});
            db::KeptRows q = conn.rows(
                QStringLiteral("SELECT SPBM, SL, JJ, PH, SCRQ FROM sppctz") + c.where()
                    + QStringLiteral(" ORDER BY ID"),
                c.values());
            while (q.next()) {
                // A NULL SCRQ becomes an invalid date.
                batches[db::foldedKey(q.value(0).toString())].push_back(
                    {q.value(1).toDouble(), q.value(2).toDouble(), q.value(3).toString(),
                     q.value(4).isNull() ? QDate() : db::toDate(q.value(4))});
            }
        }
        const auto it = batches.constFind(db::foldedKey(g.spbm));
        // A batch-costed goods with no batch in stock gets no row at all.
        if (it == batches.constEnd())
            continue;
        // Each batch gives one row that copies the goods and replaces its quantity, price and
        // amount: sl 3 at jj 2.5 gives qckcje 7.5.
        for (const Batch &b : *it) {
            StocktakingRow r{g, b.ph, b.scrq};
            r.goods.qckcsl = b.sl;
            r.goods.qckcje = core::roundTo(b.sl * b.jj, core::AmountDecimals);
            r.goods.qccbjj = b.jj;
            rows.push_back(std::move(r));
        }
    }
    return rows;
}

bool isUpperAlarm(const QString &mode)
{
    // Any mode other than "sxbj" counts as the lower alarm.
    return mode == QLatin1String("sxbj");
}

std::vector<StockAlarmRow> stockAlarms(db::Connection &conn, const QString &mode)
{
    const ReadSnapshot snapshot(conn);
    // The last column is the excess over the upper limit or the shortfall under the lower one:
    // kcsl 12 against kcsx 10 gives 2. A limit of 0 lists nothing.
    const QString sql =
        isUpperAlarm(mode)
            ? QStringLiteral("SELECT spbm, spmc, spgg, spxh, kcsl, kcsx, kcsl - kcsx FROM spbm "
                             "WHERE kcsl > kcsx AND kcsx > 0 ORDER BY spbm")
            : QStringLiteral("SELECT spbm, spmc, spgg, spxh, kcsl, kcxx, kcxx - kcsl FROM spbm "
                             "WHERE kcsl < kcxx AND kcxx > 0 ORDER BY spbm");
    std::vector<StockAlarmRow> rows;
    db::Rows q = conn.exec(sql);
    while (q.next()) {
        rows.push_back({q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
                        q.value(3).toString(), q.value(4).toDouble(), q.value(5).toDouble(),
                        core::roundTo(q.value(6).toDouble(), core::QuantityDecimals)});
    }
    return rows;
}

std::vector<ShelfLifeRow> expiringBatches(db::Connection &conn, const QDate &cutOff,
                                          const QString &warehouse)
{
    const ReadSnapshot snapshot(conn);
    SqlCondition c;
    // Only batches in stock with a shelf life and a production date are read.
    c.add(QStringLiteral("a.SL > 0 AND b.BZQ > 0 AND a.SCRQ IS NOT NULL"));
    if (!warehouse.isEmpty())
        c.add(QStringLiteral("a.CKBM = ?"), {warehouse});
    // The expiry is worked out here, the same on every database.
    db::KeptRows q = conn.rows(
        QStringLiteral("SELECT a.SPBM, b.spmc, a.CKBM, c.ckmc, b.BZQ, a.SL, a.JJ, a.PH, a.SCRQ "
                       "FROM sppctz a JOIN spbm b ON b.spbm = a.SPBM "
                       "LEFT JOIN ckbm c ON c.ckbm = a.CKBM")
            + c.where() + QStringLiteral(" ORDER BY a.CKBM, a.ID"),
        c.values());
    std::vector<ShelfLifeRow> rows;
    while (q.next()) {
        ShelfLifeRow r;
        r.scrq = db::toDate(q.value(8));
        r.bzq = q.value(4).toInt();
        // The expiry falls bzq days after production; a batch is listed when that day is no later
        // than cutOff.
        r.dqrq = r.scrq.addDays(r.bzq);
        // A production date that does not convert to a valid date skips the batch.
        if (!r.scrq.isValid() || r.dqrq > cutOff)
            continue;
        r.spbm = q.value(0).toString();
        r.spmc = q.value(1).toString();
        r.ckbm = q.value(2).toString();
        r.ckmc = q.value(3).toString();
        r.sl = q.value(5).toDouble();
        r.jj = q.value(6).toDouble();
        r.ph = q.value(7).toString();
        rows.push_back(std::move(r));
    }
    return rows;
}

} // namespace ledgers
