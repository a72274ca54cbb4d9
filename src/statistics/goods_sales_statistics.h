#pragma once

#include "ledgers/document_filter.h"
#include "ledgers/grouped_read.h"
#include "ledgers/period.h"
#include "ledgers/statistics_table.h"

#include <QString>
#include <QStringList>

namespace db {
class Connection;
}

namespace statistics {

// The text columns of the goods lists of the sales windows by goods: spbm (the key), spmc,
// spgg, spxh, spcd, sptm and fl, as the goods filter names them.
const QStringList &goodsSalesTextFields();
// One row per active goods item, in code order.
void loadGoodsSalesRows(db::Connection &conn, ledgers::StatisticsTable &table);

// Sales per goods item with their discount (销售折扣统计): every active goods item, net of
// returns over the five sales tables, with the amount before discount, the discount, the
// amount after it, tax, the tax-inclusive amount, cost and gross profit. A consignment
// settlement has no discount and no tax: its amount is before and after discount and tax
// included.
struct SalesDiscountStatistics
{
    ledgers::StatisticsTable table{goodsSalesTextFields()};
    int quantity = -1;    // sl
    int amount = -1;      // je
    int discount = -1;    // zke
    int discounted = -1;  // zkje
    int tax = -1;         // se
    int inclusive = -1;   // hsje
    int cost = -1;        // cbje
    int profit = -1;      // lr

    static SalesDiscountStatistics read(db::Connection &conn, const ledgers::Period &period,
                                        const ledgers::DocumentFilter &filter);
};

// Sales per goods item and month of one calendar year (全年销售统计): the net quantity
// (sl1 … sl12) and net amount after discount (zkje1 … zkje12) of each month and of the
// year (sl13, zkje13, the sums of the months as rounded), over the five sales tables (a
// consignment settlement counts its je). Grouped by goods and month in the database, or
// added up in the logic from a forward-only read (GroupStrategy; by default the faster
// one: the logic on SQLite, the database in pieces at once on a server); both give the
// same totals.
struct MonthlySalesStatistics
{
    ledgers::StatisticsTable table{goodsSalesTextFields()};
    int year = 0;

    // The measures of month 1 … 12, or 13 for the whole year.
    static int quantityMeasure(int month) { return 2 * (month - 1); }
    static int amountMeasure(int month) { return 2 * (month - 1) + 1; }
    // sl1, zkje1, …, sl13, zkje13
    static QStringList measureFields();

    static MonthlySalesStatistics read(db::Connection &conn, int year,
                                       const ledgers::DocumentFilter &filter);
    static MonthlySalesStatistics read(db::Connection &conn, int year,
                                       const ledgers::DocumentFilter &filter,
                                       ledgers::GroupStrategy strategy);
};

} // namespace statistics
