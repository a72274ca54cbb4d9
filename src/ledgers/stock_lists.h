#pragma once

#include <QDate>
#include <QString>
#include <QVariant>

#include <vector>

namespace db {
class Connection;
}

namespace ledgers {

// One goods row of the stock list a stocktaking sheet is made from, as the list shows it.
struct StockListGoods
{
    QString spbm, spmc, spgg, spxh, spcd, sptm, jbdw;
    double qckcsl = 0;  // stock in the chosen warehouse or in all
    double qckcje = 0;
    double qccbjj = 0;
    QString cbsf;
};

// One row of the stocktaking sheet: a goods item, or one batch of it.
struct StocktakingRow
{
    StockListGoods goods;  // quantity, amount and cost are the row's own
    QString ph;
    QDate scrq;            // invalid: none
};

// The count sheet of the goods a stock list shows, in its order: one row per goods item
// costed by moving average or whose stock rounds to 0 at two decimals, and one row per
// batch with stock for the other goods (in `warehouse`, or in all when empty), batches in
// the order they were made. Every batch with stock is read in one statement.
std::vector<StocktakingRow> stocktakingSheet(db::Connection &conn,
                                             const std::vector<StockListGoods> &shown,
                                             const QString &warehouse);

// The stock alarm: the goods above their upper limit ("sxbj") or below their lower limit
// (any other mode, "xxbj"); a limit of 0 switches the alarm off. `bjz` is the limit, `cz`
// the amount over or under it (always positive).
struct StockAlarmRow
{
    QString spbm, spmc, spgg, spxh;
    double kcsl = 0;
    double bjz = 0;
    double cz = 0;
};
bool isUpperAlarm(const QString &mode);
std::vector<StockAlarmRow> stockAlarms(db::Connection &conn, const QString &mode);

// The batches with stock whose expiry (production date + the goods' shelf life in days) is
// on or before `cutOff`, in `warehouse` or in all, by warehouse and batch. Batches without a
// production date have no expiry and are never listed.
struct ShelfLifeRow
{
    QString spbm, spmc, ckbm, ckmc;
    int bzq = 0;
    double sl = 0;
    double jj = 0;
    QString ph;
    QDate scrq;
    QDate dqrq;  // the expiry
};
std::vector<ShelfLifeRow> expiringBatches(db::Connection &conn, const QDate &cutOff,
                                          const QString &warehouse);

// Whole days from 0 to 600: what the shelf-life query looks ahead.
constexpr int ShelfLifeDaysMax = 600;

} // namespace ledgers
