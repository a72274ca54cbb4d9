#pragma once

#include "ledgers/document_filter.h"
#include "ledgers/period.h"
#include "ledgers/statistics_table.h"
#include "statistics/trade_statistics.h"

#include <QString>

namespace db {
class Connection;
}

namespace statistics {

// What the sales by group roll up into: goods categories (flbm), partner regions (dqbm) or
// departments (bmbm), all tree codes of 2 characters per level. OpenMode carries it; a
// mode outside 1..3 is None (an empty list).
enum class CategorySalesKind { None = 0, Category = 1, Region = 2, Department = 3 };
CategorySalesKind categorySalesKindFromMode(int mode);
// The entities whose sales are summed first: goods, partners, departments.
Dimension categorySalesEntity(CategorySalesKind kind);

// Sales per goods category, partner region or department (分类/地区/部门销售统计), in two
// steps:
//  - entities: the sales measures of 销售排行 (net quantity, discounted amount, tax,
//    tax-inclusive amount, cost, gross profit) per active goods item or partner, or per
//    department with one more entity "其它" for the documents without a department; each
//    entity carries its group code in bm1 (category, region, the department itself; ""
//    for none). Documents whose key names no entity are not counted.
//  - groups: one row per group code, then "其它" and "合计". Each entity's rounded
//    measures go to the row of its group code ("其它" when it has none or its code names
//    no group), to "合计", and to every ancestor code that has a row (a 3-character code
//    has its first character as ancestor). A group row therefore includes its
//    sub-groups, and group rows do not add up to "合计".
struct CategorySales
{
    SalesRanking entities;
    SalesRanking groups;

    static CategorySales read(db::Connection &conn, CategorySalesKind kind,
                              const ledgers::Period &period,
                              const ledgers::DocumentFilter &filter);

    // Whether an entity of group code `bm1` is listed under the group row `groupCode`
    // (明细): "其它" lists the entities without a group code, a group its own and its
    // sub-groups' entities (by code prefix, case-insensitive), "合计" none.
    static bool listsEntity(const QString &groupCode, const QString &bm1);
};

} // namespace statistics
