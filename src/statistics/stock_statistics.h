#pragma once

#include "ledgers/grouped_read.h"
#include "ledgers/period.h"
#include "ledgers/statistics_table.h"

#include <QString>
#include <QStringList>

namespace db {
class Connection;
}

namespace statistics {

// The stock statistics of the goods: movements of a period, purchases and sales against
// stock, the spread over the warehouses and the sellers' ratios. Each reads the document
// lines in as few statements as it can (one statement for the 23 stock movement kinds,
// one grouped read per trade line table) and adds the sums into one row per active goods
// through the case-folded key; nothing is joined to the names before grouping.
//
// Stock at the period end is today's stock rolled back by the movements dated after the
// end: today's quantity comes from the warehouse rows (sptz, one warehouse or all), today's
// value from the goods (spbm.kcje, company-wide only: there is no value per warehouse, so
// with a warehouse chosen the value columns are left out rather than mixed).

// Today's quantity per goods from the warehouse rows: of `warehouse`, or all when empty.
ledgers::GroupedTotals currentStock(db::Connection &conn, const QString &warehouse);

// --- stock movements of a period -------------------------------------------------------

// Rows: spbm, spmc, spgg, spxh, spcd, sptm, fl. Measures: kcsl0, kcje0 (opening), one pair
// per movement kind (its key, key + "je"), rk1, rkje1 (in), ck1, ckje1 (out), kcsl, kcje
// (closing), rkck0, rkckje0 (net after the end). With a warehouse, kcje and kcje0 stay 0
// and `amountsShown` is false.
struct StockMovementStatistics
{
    ledgers::StatisticsTable table{{QStringLiteral("spbm"), QStringLiteral("spmc"),
                                    QStringLiteral("spgg"), QStringLiteral("spxh"),
                                    QStringLiteral("spcd"), QStringLiteral("sptm"),
                                    QStringLiteral("fl")}};
    bool amountsShown = true;
};
StockMovementStatistics readStockMovementStatistics(db::Connection &conn,
                                                    const ledgers::Period &period,
                                                    const QString &warehouse);

// --- purchases, sales and stock ----------------------------------------------------------

enum class GoodsScope { AllGoods = 1, SelectedGoods = 2 };

// Rows: spbm, spmc. Measures: jh1, jhje1, jhjj (net purchases and their average), xs1,
// xsje1, xsjj (net sales with consignment settlements and their average), cbje (cost of
// the goods sold), ml (gross profit), kcsl, kcje, kcjj (closing stock and its average
// cost), rkck0, rkckje0 (net after the end). Averages are worked out on the rounded sums,
// 0 when the quantity rounds to 0. With a warehouse, kcje and kcjj stay 0.
struct TradeStockStatistics
{
    ledgers::StatisticsTable table{{QStringLiteral("spbm"), QStringLiteral("spmc")}};
    bool amountsShown = true;
};
TradeStockStatistics readTradeStockStatistics(db::Connection &conn, const ledgers::Period &period,
                                              const QString &warehouse, GoodsScope scope);

// The goods selection of the selected-goods scope (spbm.tjbz).
struct GoodsSelectionRow
{
    QString spbm;
    QString spmc;
    QString spgg;
    bool selected = false;
};
std::vector<GoodsSelectionRow> readGoodsSelection(db::Connection &conn);
// Writes one goods' flag in a transaction of its own, run again on a deadlock; throws
// db::DbError on failure (the flag then stays as it was).
void setGoodsSelected(db::Connection &conn, const QString &spbm, bool selected);
// Clears the flag of every active goods that has it set, by code, in short transactions
// of a few goods each (each run again on a deadlock); throws db::DbError on failure (the
// goods cleared before it stay cleared).
void clearGoodsSelection(db::Connection &conn);

// --- spread over the warehouses ----------------------------------------------------------

// Rows: bm, mc, spgg, spxh, spcd, sptm, fl. Measures: hj, (sales only) wtjs, and one per
// warehouse ("b" + code, titled by its name; a warehouse without a record gets a column
// titled by its code).
struct WarehouseDistribution
{
    ledgers::StatisticsTable table{{QStringLiteral("bm"), QStringLiteral("mc"),
                                    QStringLiteral("spgg"), QStringLiteral("spxh"),
                                    QStringLiteral("spcd"), QStringLiteral("sptm"),
                                    QStringLiteral("fl")}};
    ledgers::RunTimeColumns warehouses;
    int total = -1;        // hj
    int consignment = -1;  // wtjs (sales only)
};
// Today's stock of every active goods per warehouse.
WarehouseDistribution readStockDistribution(db::Connection &conn);
// The period's net sales (sales and retail less their returns) per warehouse, consignment
// settlements in wtjs; all in hj.
WarehouseDistribution readSalesDistribution(db::Connection &conn, const ledgers::Period &period);

// --- best and slow sellers ----------------------------------------------------------------

enum class SellerKind { BestSellers = 1, SlowSellers = 2 };

// The bases of the sales ratio, in the order of the choice.
enum class SellerBase {
    OpeningPlusPurchases,  // 期初库存+本期购进: opening stock + net purchases
    OpeningPlusReceipts,   // 期初库存+本期入库: closing stock + net sales
    Purchases,             // 本期购进: net purchases
    Receipts,              // 本期入库: the period's net stock movement
    Closing,               // 期末库存: closing stock
};
const QStringList &sellerBaseCaptions();

// Rows: spbm, spmc. Measures: kcsl (today), rkck0 (net after the end), rkck1 (net within
// the period), xs1 (sold with consignment settlements, less returns), jh1 (purchased less
// returns), js (base), bl (ratio in percent). applySellerBase() fills js and bl.
struct SellerStatistics
{
    ledgers::StatisticsTable table{{QStringLiteral("spbm"), QStringLiteral("spmc")}};
};
SellerStatistics readSellerStatistics(db::Connection &conn, const ledgers::Period &period,
                                      const QString &warehouse);
// The base of one goods from its sums.
double sellerBase(SellerBase base, double kcsl, double rkck0, double rkck1, double xs1,
                  double jh1);
// js := the base, bl := xs1 / js x 100 to 2 decimals (0 when js is 0), in every row.
void applySellerBase(ledgers::StatisticsTable &table, SellerBase base);
// Whether a ratio passes the threshold: >= for best sellers, <= for slow sellers.
bool passesThreshold(SellerKind kind, double ratio, int threshold);

} // namespace statistics
