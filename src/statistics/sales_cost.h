#pragma once

#include "ledgers/document_filter.h"
#include "ledgers/period.h"

#include <QDate>
#include <QString>

#include <vector>

namespace db {
class Connection;
}

namespace statistics {

// One sales-side document of a period (sales 4, sales returns 5, retail sales 7, retail
// returns 8, consignment settlements 29) with its sales amount, cost and gross profit;
// returns count negative.
struct SalesCostRow
{
    qint64 id = 0;
    int djlx = 0;
    bool hcbz = false;
    QString djgs;
    QDate rq;
    QString djbh;
    QString zy;
    QString dwmc;     // empty when the partner is unknown (a retail sale without one)
    double zkje = 0;  // 销售金额
    double cbje = 0;  // 成本金额 (each line's quantity x cost to the cent)
    double lr = 0;    // 毛利
};

// The documents of the period that have lines passing `filter` (partner, goods, warehouse,
// handler, department with its sub-departments; "其它" = none recorded), each summed over
// those lines per document and sorted by date and id. Documents whose partner is not
// listed are kept (the partner's name comes by a left join).
// Two ways give the same rows: grouped by the database, or the period's headers read once
// and their lines read forward-only and summed here (the preferred way, faster on both
// backends).
enum class SalesCostRead { Preferred, Database, Logic };
std::vector<SalesCostRow> salesCostRows(db::Connection &conn, const ledgers::Period &period,
                                        const ledgers::DocumentFilter &filter = {},
                                        SalesCostRead read = SalesCostRead::Preferred);

// One line of a sales-side document with its cost.
struct CostLine
{
    int hh = 0;
    QString spbm;
    QString spmc;
    QString cbsf;
    double sl = 0;
    double zkdj = 0;
    double zkje = 0;
    double cbjj = 0;
    QString ph;
    QDate scrq;
    double cbje = 0;  // round(sl x cbjj, 2)
    double lr = 0;    // zkje - cbje, negated for returns
};

// The lines of document `id` of type `djlx` (4, 5, 7, 8, 29; settlements read dj and je as
// the sales price and amount) in line order; empty for another type.
std::vector<CostLine> costLines(db::Connection &conn, int djlx, qint64 id);

// One purchase-return line of a period with its cost and the difference between the
// amount refunded and that cost.
struct ReturnDifferenceLine
{
    qint64 id = 0;
    int hh = 0;
    int djlx = 2;
    bool hcbz = false;
    QDate rq;
    QString djbh;
    QString zy;
    QString spbm;
    double sl = 0;
    double cbjj = 0;
    double dj = 0;    // 退货价
    double cbje = 0;  // round(sl x cbjj, 2)
    double je = 0;    // 退货金额
    double cjje = 0;  // 差额 = je - cbje
    QString ph;
    QDate scrq;
};

// Every purchase-return line of the period (reversed documents and reversals included),
// by document and line.
std::vector<ReturnDifferenceLine> returnDifferenceLines(db::Connection &conn,
                                                        const ledgers::Period &period);

// The line table of a sales-side type: 4 xsd, 5 xsthd, 7 lsd, 8 lsthd, 29 wtjs.
QString salesCostTable(int djlx);
// -1 for returns (5, 8), else 1.
int salesCostSign(int djlx);

} // namespace statistics
