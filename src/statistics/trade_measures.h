#pragma once

#include "ledgers/document_filter.h"
#include "ledgers/grouped_read.h"
#include "ledgers/period.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace db {
class Connection;
}

namespace statistics {

// What a statistics window totals by. OpenMode carries it; a mode outside 1..5 is None
// (the window then shows an empty list).
enum class Dimension { None = 0, Goods = 1, Partner = 2, Warehouse = 3, Handler = 4, Department = 5 };
Dimension dimensionFromMode(int mode);
// The key of a dimension over the lines `a` and their header `b`: a.spbm, b.dwbm, b.ckbm,
// b.jsr, b.bmbm; empty for None.
QString keyExpression(Dimension dimension);

// Purchases (jhd +, jhthd −) or sales (xsd +, xsthd −, lsd +, lsthd −, wtjs +). Point-of-sale
// checkouts and their returns are saved as sales (xsd) and sales returns (xsthd), so they
// count here with no table of their own.
enum class TradeKind { None = 0, Purchases = 1, Sales = 2 };
TradeKind tradeKindFromInt(int kind);

// One line table of a kind: its document type, the sign its lines count with, and whether
// it is the consignment settlement (lines without discount and tax: je is the amount after
// discount and the tax-inclusive amount, the tax 0; dj is the price).
struct TradeLineTable
{
    QString table;
    int djlx;
    int sign;
    bool consignment;
};
// The tables of a kind in reading order; empty for None.
const std::vector<TradeLineTable> &tradeLineTables(TradeKind kind);

// The trade measures of a key, net of returns, in this order:
//   Quantity        Σ sl
//   Amount          Σ je             (before discount)
//   Discount        Σ (je − zkje)    (Amount − DiscountedAmount)
//   DiscountedAmount Σ zkje          (consignment: je)
//   Tax             Σ sj             (consignment: 0)
//   TaxInclusive    Σ hsje           (consignment: je)
//   Cost            Σ round(cbjj × sl, 2), the cost price the line was posted at
//   Profit          Σ (zkje − round(cbjj × sl, 2)) (DiscountedAmount − Cost)
// Sales windows show DiscountedAmount as 金额 and Tax as 税额.
enum TradeMeasure {
    Quantity,
    Amount,
    Discount,
    DiscountedAmount,
    Tax,
    TaxInclusive,
    Cost,
    Profit,
    TradeMeasureCount
};

// What to total: the kind, the key expression (keyExpression(), or any expression over
// `a` and `b`), the period of the documents' dates and the filters.
struct TradeScope
{
    TradeKind kind = TradeKind::Sales;
    QString key;
    ledgers::Period period;
    ledgers::DocumentFilter filter;
    // Also narrow each line table to the ids of the period's documents (always with the
    // date condition): faster where the line tables are large.
    bool narrowById = false;
    // Whether Cost and Profit are wanted: without them the lines' cost is not computed
    // (Cost reads 0 and Profit equals DiscountedAmount).
    bool withCost = true;
    // Read every line table of the kind in one statement (the tables' lines with their
    // signs as one union, joined to the headers once) instead of one statement per table.
    bool oneStatement = false;
};

// Every line table of a kind as one union `a` (l.id AS id, l.spbm AS spbm, then the
// measures of each table as m0, m1, ..., negated for the tables that count negatively)
// joined to its headers `b`: `from`, the names `measures` (a.m0, ...), and `where`, which
// binds the union's values and keeps the documents of the tables' own types; add the
// period and filters to it. Only when every table gives each measure the same column type
// can PostgreSQL read the union in parallel workers. Empty `from` for the kind None.
struct TradeLinesUnion
{
    QString from;
    QStringList measures;
    ledgers::SqlCondition where;
};
TradeLinesUnion tradeLinesUnion(
    TradeKind kind, const ledgers::IdRange *ids,
    const std::function<QStringList(const TradeLineTable &)> &measures);

// Sets the way of reading that measured fastest on the connection's backend: on
// PostgreSQL every table in one statement narrowed by the period's ids (the server joins
// the headers and groups once); on SQLite each table on its own
// (readTradeMeasures then groups in the logic).
void preferFastestRead(const db::Connection &conn, TradeScope &scope);

// Net trade measures per key over every line table of the kind: each table grouped by the
// key before any name is joined (GroupedTotals: TradeMeasureCount sums per key, in the
// order above; keys found case-insensitively, a null key as ""). Reversed documents and
// their reversals both count: they cancel out. Sums are not rounded; round them once where
// they are shown (ledgers::StatisticsTable::finish does).
//
//   TradeScope s;
//   s.key = keyExpression(Dimension::Goods);
//   s.period = period;
//   s.filter.partner = "CT001";
//   const ledgers::GroupedTotals t = readTradeMeasures(conn, s);
//   const int row = t.find("SP01");
//   double profit = row < 0 ? 0 : t.sums[row][Profit];
ledgers::GroupedTotals readTradeMeasures(db::Connection &conn, const TradeScope &scope,
                                         ledgers::GroupStrategy strategy);
ledgers::GroupedTotals readTradeMeasures(db::Connection &conn, const TradeScope &scope);

// The same for one line table (sign applied).
void addTradeMeasures(db::Connection &conn, const TradeLineTable &table, const TradeScope &scope,
                      ledgers::GroupStrategy strategy, ledgers::GroupedTotals &into);

} // namespace statistics
