#pragma once

#include "ledgers/backward_balance.h"
#include "ledgers/period.h"
#include "ledgers/stock_movements.h"

#include <QString>

#include <optional>
#include <vector>

namespace db {
class Connection;
}

namespace ledgers {

// What a stock detail ledger is about: one goods item in one warehouse or in all, or one
// batch of it (warehouse, unit cost, number, production date) with the batch's quantity
// as it stands now.
struct StockLedgerScope
{
    QString goods;
    QString warehouse;  // empty: all warehouses
    std::optional<MovementBatch> batch;
    double batchQuantity = 0;  // the batch's quantity now (batch ledgers start from it)
    // From how many movement lines of the goods item (all dates and warehouses) its read
    // is narrowed to the period's documents first and, on a server, read in pieces at
    // once. Finding the period's documents (a read of every header of the period in the
    // date index) and setting the pieces up cost more than reading a few lines whole: over
    // a year of a two-year shop the two met between 2,000 and 3,000 lines on a server.
    int manyLines = DefaultManyLines;
    static constexpr int DefaultManyLines = 2000;
};

// The stock detail ledger of a goods item or batch over a period: every movement line of
// the 23 kinds dated within the period, one row per line in document order, with the
// quantity in or out, the line's price and the running quantity and (all warehouses only)
// the running amount, from an opening worked back from the stock today. Lines after the
// end count in the opening only; they are read as sums per kind, not as rows.
class StockLedger
{
public:
    struct Row
    {
        int kind = -1;  // index in stockMovementKinds()
        qint64 id = 0;
        int hh = 0;
        int djlx = 0;
        bool hcbz = false;
        bool hcd = false;
        QDate rq;
        QString djbh;
        QString zy;
        double rksl = 0;
        double cksl = 0;
        double cbjj = 0;  // the line's price (the kind's price column)
        double kcsl = 0;  // running quantity
        double je = 0;    // running amount
    };

    // Codes, batch number and dates are bound; an unknown goods code gives an empty
    // ledger with opening 0.
    void load(db::Connection &conn, const StockLedgerScope &scope, const Period &period);

    bool goodsFound() const { return m_goodsFound; }
    QString goodsName() const { return m_goodsName; }
    bool warehouseFound() const { return m_warehouseFound; }
    QString warehouseName() const { return m_warehouseName; }
    bool batchMode() const { return m_batchMode; }
    // The amount is kept only over all warehouses of the goods item.
    bool keepsAmount() const { return m_keepsAmount; }

    double currentQuantity() const { return m_currentQuantity; }
    double currentAmount() const { return m_currentAmount; }
    double openingQuantity() const { return m_balance.opening().at(0); }
    double openingAmount() const { return m_keepsAmount ? m_balance.opening().at(1) : 0.0; }

    // The rows dated within the period, by document id, with their running values.
    const std::vector<Row> &rows() const { return m_rows; }
    // 不显示红冲: the running values over the rows of documents neither reversed nor
    // reversals, from the same opening; off again: over every row.
    void hideReversed(bool hide);

private:
    void applyRunning();

    bool m_goodsFound = false;
    QString m_goodsName;
    bool m_warehouseFound = false;
    QString m_warehouseName;
    bool m_batchMode = false;
    bool m_keepsAmount = true;
    double m_currentQuantity = 0;
    double m_currentAmount = 0;
    std::vector<Row> m_rows;
    BackwardBalance m_balance{{6, 2}};
};

} // namespace ledgers
