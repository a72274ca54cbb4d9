#pragma once

#include "ledgers/document_filter.h"
#include "ledgers/period.h"
#include "statistics/trade_measures.h"

#include <QDate>
#include <QString>

#include <vector>

namespace db {
class Connection;
}

namespace statistics {

// The documents behind one row of a purchase or sales statistic (购销明细), by mode:
//   1 purchases and purchase returns (jhd, jhthd)   5 sales (xsd)
//   2 every sales table (xsd, xsthd, lsd, lsthd, wtjs)  6 sales returns (xsthd)
//   3 purchases (jhd)                               7 retail sales (lsd)
//   4 purchase returns (jhthd)                      8 retail returns (lsthd)
// A mode outside 1..8 has no tables (an empty list).
std::vector<TradeLineTable> tradeDetailTables(int mode);
bool isPurchaseDetail(int mode);  // modes 1, 3, 4

// One document with the quantity of its selected lines: in `rksl` for a purchase or sale,
// in `cksl` for a return, and the average price of those lines, rounded to cents:
// Σ(zkdj × sl) / Σ sl (consignment settlements: dj), 0 when the quantity rounds to 0.
struct TradeDetailRow
{
    qint64 id = 0;
    int djlx = 0;
    bool hcbz = false;
    QDate rq;
    QString djbh;
    QString zy;
    double rksl = 0;
    double cksl = 0;
    double jg = 0;
    QString dwmc;  // the partner's name; empty when the document has none
};

// The documents of the mode's tables dated in `period` whose lines pass `filter` (goods on
// the lines; partner, warehouse, handler and department on the header, "其它" = none
// recorded; the department with its sub-departments when filter.departmentWithSubs), one row
// per document and table, all tables together in id order. The partner name is joined after
// grouping, so documents without a partner (retail) are listed too.
std::vector<TradeDetailRow> readTradeDetails(db::Connection &conn, int mode,
                                             const ledgers::Period &period,
                                             const ledgers::DocumentFilter &filter);

// How the drill-down reads the department it is handed (Param7): true when it is the
// statistics' department filter, counted with its sub-departments; false (the default)
// when it is the department of the row itself, counted exactly. The opener sets it just
// before opening; the drill-down takes it (and so clears it) at its showing.
void handDetailDepartmentWithSubs(bool withSubs);
bool takeDetailDepartmentWithSubs();

} // namespace statistics
