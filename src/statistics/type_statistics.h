#pragma once

#include "ledgers/document_filter.h"
#include "ledgers/period.h"
#include "ledgers/statistics_table.h"
#include "statistics/trade_statistics.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace db {
class Connection;
}

namespace statistics {

// The families of the statistics of one document type per goods item, each over the line
// table of the type chosen by OpenMode:
//   Trade      purchases, sales and retail (1 jhd, 2 jhthd, 3 xsd, 4 xsthd, 5 lsd, 6 lsthd):
//              quantity, amount after discount, tax, tax-inclusive amount and the two
//              averages; returns count positive, each in its own statistics
//   Loans      borrowing and lending (1 jjd … 4 jchrd): quantity and amount
//   Stock      requisitions, material returns, finished goods, overage, loss
//              (1 lld, 2 tld, 3 ccprk, 4 byd, 5 bsd): quantity and amount
//   Transfers  transfers and assembly (1 chyk, 2 zzcx): out of ckbm and into ckbm2 (of an
//              assembly: its lines taken out and put in)
//   CostAdjustments  cost adjustments (chtj, no mode): quantity, the amount at the old cost
//              (Σ round(sl × cbjj, 2)), at the new (Σ je) and their difference
//              (Σ round(je − sl × cbjj, 2))
enum class TypeFamily { Trade, Loans, Stock, Transfers, CostAdjustments };

// One type of a family: what it reads and how its window names it.
struct TypeStatisticsKind
{
    TypeFamily family = TypeFamily::Trade;
    int mode = 0;            // the OpenMode that chooses it (0: the family has one type)
    QString table;           // line table
    int djlx = 0;            // document type
    QString title;           // the caption before the period: "进货单统计"
    QString quantityTitle;   // titles of the quantity and amount columns (Trade, Loans,
    QString amountTitle;     // Stock; the others' titles are fixed: empty)
    QString printType;       // print variable "类型" (empty: none)
    QString printTitle;      // print variable "标题" (empty: none)
};

// The type of `family` that `mode` chooses (the mode is not read for CostAdjustments);
// none for a mode outside the family's range.
std::optional<TypeStatisticsKind> typeStatisticsKind(TypeFamily family, int mode);

// Totals of the lines of one type per active goods item (rows as loadDimensionRows gives
// them for goods: bm, mc, …), over a period and filters (codes bound; a department with its
// sub-departments). Sums are rounded to their decimals; averages divide the rounded sums,
// 0 where the quantity rounds to 0, to two decimals.
struct TypeStatistics
{
    ledgers::StatisticsTable table{dimensionTextFields()};
    std::vector<int> measures;  // in the order of measureFields()

    // The measure columns of a family:
    //   Trade            jhsl, jhjj, jhje, se, hsdj, hsje
    //   Loans, Stock     sl, je
    //   Transfers        cksl, ckje, rksl, rkje
    //   CostAdjustments  sl, qje, hje, cje
    static QStringList measureFields(TypeFamily family);
    static TypeStatistics read(db::Connection &conn, const TypeStatisticsKind &kind,
                               const ledgers::Period &period,
                               const ledgers::DocumentFilter &filter);
};

} // namespace statistics
