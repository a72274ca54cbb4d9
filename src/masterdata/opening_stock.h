#pragma once

#include "masterdata/opening_support.h"

#include <QDate>
#include <QString>
#include <QVector>

namespace core {
class RightsCache;
}
namespace db {
class Connection;
}

namespace masterdata {

// The cost method that keeps one average cost per goods item; every other text of `cbsf`
// means costing by specified batch.
inline const QString WeightedAverageMethod = QStringLiteral("加权平均法");
bool isWeightedAverage(const QString &cbsf);

// What the stock list shows: opening stock ("qc") or current stock (any other word).
enum class StockListMode { Opening, Current };
StockListMode stockListModeOf(const QString &word);
QString stockListModeWord(StockListMode mode);

// One goods row of the stock list. In the opening mode `qckcsl` is the opening quantity
// and `qccbjj` the opening cost price; in the current mode the running quantity and the
// running average cost. `qckcje` is always quantity x cost price.
struct StockGoodsRow : opening::GoodsInfoRow
{
    double qckcsl = 0;
    double qckcje = 0;
    double qccbjj = 0;
    QString cbsf;
};

// The quantity of one goods item in one warehouse: opening or running, by the mode.
struct WarehouseStockRow
{
    QString spbm;
    QString ckbm;
    double qcsl = 0;
};

QVector<StockGoodsRow> loadStockGoods(db::Connection &conn, StockListMode mode);
QVector<WarehouseStockRow> loadWarehouseStock(db::Connection &conn, StockListMode mode);

// Sets every goods row's quantity to the sum over the warehouse rows of warehouse `ckbm`
// (of every warehouse when it is empty) and its value to quantity x cost price, rounded
// to six decimals. Codes compare without regard to case.
void recomputeForWarehouse(QVector<StockGoodsRow> &goods, const QVector<WarehouseStockRow> &stock,
                           const QString &ckbm);

// The amount filters of the list: 金额为0 "qckcsl=0 and qckcje=0", 金额不为0 the others.
bool passesAmountFilter(const StockGoodsRow &row, opening::AmountFilter filter);
// A goods-category node: the goods of that category and below it; with 金额为0 or
// 金额不为0 chosen, further those whose value is or is not 0.
bool passesCategoryFilter(const StockGoodsRow &row, const QString &flbm,
                          opening::AmountFilter filter);

// One batch of goods costed by specified batch, as the batch table holds it.
struct OpeningBatch
{
    qint64 id = 0;
    QString ckbm;
    QString spbm;
    double jj = 0;     // batch cost price
    QString ph;        // batch number
    QDate scrq;        // production date; null when the batch has none
    double sl = 0;     // running quantity
    double qcsl = 0;   // opening quantity
    bool gzbz = false; // a document has moved the batch
};

// A batch as the batch entry takes it.
struct NewBatch
{
    QString ckbm;
    QString spbm;
    double qcsl = 0;
    double jj = 0;
    QString ph;
    QDate scrq;
};

// The most characters a batch number holds.
constexpr int BatchNumberLength = 15;

// One warehouse with the goods' quantity in it (0 without stock).
struct WarehouseQuantity
{
    QString ckbm;
    QString ckmc;
    double sl = 0;
};

// The opening stock of one goods item in one warehouse. Every entry changes the opening
// columns and moves their running twins by the change, in one transaction: the stored
// opening values are read again inside it, so that the running values stay consistent
// with documents posted since the list was read, and a renewed save after a failure never
// moves them twice. Questions and messages go through the prompt port. Database errors
// throw db::DbError after rolling everything back.
class OpeningStockStore
{
public:
    // The writes (entries and batch changes) need opening::StockRight in `rights`: without
    // it the refusal is shown and they are Refused.
    OpeningStockStore(db::Connection &conn, const core::RightsCache &rights);

    // What the list's current row shows after an entry.
    struct ShownRow
    {
        double quantity = 0;  // the warehouse's opening quantity
        double price = 0;     // the goods' opening cost price
        double value = 0;     // quantity x price, six decimals
    };
    struct Result
    {
        opening::SaveOutcome outcome = opening::SaveOutcome::Unchanged;
        ShownRow shown;
    };

    // Weighted-average goods: the opening quantity of the warehouse and the goods' opening
    // cost price, as the entry dialog starts from.
    struct AverageStart
    {
        bool rowExists = false;  // the warehouse holds a stock row of the goods
        double qcsl = 0;
        double qccbjj = 0;
    };
    AverageStart averageStart(const QString &ckbm, const QString &spbm);

    // The entry's 确定: unchanged (an existing row with the same values) closes without
    // writing; a negative quantity or price is refused; a quantity without a price and a
    // warehouse quantity that would turn negative are asked.
    Result saveAverage(const QString &ckbm, const QString &spbm, const AverageStart &start,
                       double qcsl, double qccbjj);

    // The batches of the goods in the warehouse, in the order they were entered.
    QVector<OpeningBatch> batches(const QString &ckbm, const QString &spbm);

    // Whether the batch may be deleted: no document has moved it and its stock is its
    // opening stock (a batch that a document created holds none), so that no stock
    // leaves the batch table while it stays in the warehouse and goods totals.
    static bool isDeletable(const OpeningBatch &batch);

    // Deletes the batch and takes its opening quantity and value out of the warehouse and
    // goods totals; the goods' opening and running cost prices are recomputed with the
    // price format. A batch that may not be deleted is refused with "批次已使用不能删除。".
    Result removeBatch(qint64 id, const QString &priceFormat);

    // The batch entry's 确定: checks quantity and price, asks about a price of 0, refuses a
    // batch that exists already, then adds the batch with its opening quantity and moves
    // the warehouse and goods totals.
    Result addBatch(const NewBatch &batch);

    // Puts back a batch that 修改 had removed when its new entry is cancelled, with its
    // opening quantity, cost and identity, moving the totals as its entry did. Asks
    // nothing; Refused (no message) when the same batch exists again meanwhile.
    Result restoreBatch(const OpeningBatch &batch);

    // Every warehouse with the goods' opening (`mode` Opening) or running quantity.
    QVector<WarehouseQuantity> distribution(const QString &spbm, StockListMode mode);

private:
    bool mayWrite() const;
    ShownRow shownRow(const QString &ckbm, const QString &spbm);
    bool batchExists(const NewBatch &batch);
    void insertBatch(const NewBatch &batch);
    // Moves the warehouse's opening and running quantity by `delta` (creating the row).
    void moveWarehouse(const QString &ckbm, const QString &spbm, double delta);

    db::Connection &m_conn;
    const core::RightsCache &m_rights;
};

} // namespace masterdata
