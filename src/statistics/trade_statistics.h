#pragma once

#include "ledgers/document_filter.h"
#include "ledgers/period.h"
#include "ledgers/statistics_table.h"
#include "statistics/trade_measures.h"

#include <QString>
#include <QStringList>

namespace db {
class Connection;
}

namespace statistics {

// How a dimension is shown: the titles of its code and name columns and its name in
// print variables ("商品", "单位", "仓库", "员工", "部门"); empty for None.
struct DimensionInfo
{
    QString codeTitle;
    QString nameTitle;
    QString typeName;
};
DimensionInfo dimensionInfo(Dimension dimension);

// The text columns of every statistics row: bm (code, the key), mc (name), bm1 (the group
// code: the goods' category, the partner's region, the department itself), and the goods'
// spgg, spxh, spcd, sptm and fl that the goods filter matches (empty in other dimensions).
const QStringList &dimensionTextFields();
// Loads one row per master record of the dimension: active goods, partners and employees
// (zz = 0), every warehouse and department, in code order. Adds nothing for None.
void loadDimensionRows(db::Connection &conn, ledgers::StatisticsTable &table,
                       Dimension dimension);

// Purchases or sales per dimension (进货统计 / 销售统计): net quantity, discounted amount,
// tax and tax-inclusive amount per master row, with the average price and the
// tax-inclusive average over the rounded quantity (0 when it rounds to 0). Handler and
// department have a row "其它" for documents that record none (null or blank). Documents
// whose key names no row (retired employees, inactive goods or partners, deleted codes)
// are not counted.
struct TradeStatistics
{
    ledgers::StatisticsTable table{dimensionTextFields()};
    int quantity = -1;         // jhsl
    int average = -1;          // jhjj
    int amount = -1;           // jhje
    int tax = -1;              // se
    int inclusiveAverage = -1; // hsdj
    int inclusive = -1;        // hsje

    static TradeStatistics read(db::Connection &conn, Dimension dimension, TradeKind kind,
                                const ledgers::Period &period,
                                const ledgers::DocumentFilter &filter);
};

// The sales measures per dimension (销售排行): net quantity sold, discounted amount, tax,
// tax-inclusive amount, cost and gross profit; "其它" for handler and department.
struct SalesRanking
{
    ledgers::StatisticsTable table{dimensionTextFields()};
    int quantity = -1;   // sl
    int amount = -1;     // zkje
    int tax = -1;        // se
    int inclusive = -1;  // hsje
    int cost = -1;       // cbje
    int profit = -1;     // lr

    // The six measures as the table's fields.
    static QStringList measureFields();
    // An empty table with the six measures.
    SalesRanking();
    // Adds the net sales measures of `totals` (readTradeMeasures) into the rows.
    void addTotals(const ledgers::GroupedTotals &totals);

    static SalesRanking read(db::Connection &conn, Dimension dimension,
                             const ledgers::Period &period, const ledgers::DocumentFilter &filter);
};

} // namespace statistics
