#pragma once

#include "ledgers/document_filter.h"
#include "ledgers/period.h"
#include "ledgers/statistics_table.h"
#include "statistics/trade_measures.h"
#include "statistics/trade_statistics.h"

#include <QDate>
#include <QString>

#include <vector>

namespace db {
class Connection;
}

namespace statistics {

// The orders dated in a period (prindxdd by rq, whatever their completed flags) per goods,
// partner or handler: 订货数量 Σ sl, 订货金额 Σ hsje, 交货数量 Σ jhsl (what was received or
// delivered against the lines so far), 未交货数量 Σ (sl − jhsl), negative for a line
// delivered beyond its quantity, and 订货价格 the amount over the rounded quantity to
// cents (0 when the quantity rounds to 0). Kind 1 reads the purchase orders (jhdd), kind 2
// the sales orders (xsdd). Handler has a row "其它" for orders without one (null or blank).
// Only the partner, goods and handler of the filter apply; a dimension other than goods,
// partner or handler, or a kind other than 1 or 2, gives an empty list.
struct OrderStatistics
{
    ledgers::StatisticsTable table{dimensionTextFields()};
    int ordered = -1;     // dhsl
    int price = -1;       // dhjj
    int amount = -1;      // dhje
    int delivered = -1;   // ydsl
    int open = -1;        // wdsl

    OrderStatistics();
    static OrderStatistics read(db::Connection &conn, Dimension dimension, TradeKind kind,
                                const ledgers::Period &period,
                                const ledgers::DocumentFilter &filter);
};

// Whether a dimension exists in the order statistics (goods, partner, handler).
bool isOrderDimension(Dimension dimension);
// The filter reduced to what the order statistics take: partner, goods and handler.
ledgers::DocumentFilter orderFilter(const ledgers::DocumentFilter &filter);

// One order behind an order statistics row, with its selected lines' quantities and their
// average tax-inclusive price Σ(hsdj × sl) / Σ sl to cents (0 when the quantity rounds to 0).
struct OrderDetailRow
{
    qint64 id = 0;
    int djlx = 0;
    QDate rq;
    QString djbh;
    QString zy;
    double dhsl = 0;
    double ydsl = 0;
    double wdsl = 0;
    double jg = 0;
};

// The orders of `kind` (1 purchase, 2 sales) dated in `period` whose lines pass the
// partner, goods and handler of `filter` ("其它": no handler), in id order.
std::vector<OrderDetailRow> readOrderDetails(db::Connection &conn, int kind,
                                             const ledgers::Period &period,
                                             const ledgers::DocumentFilter &filter);

} // namespace statistics
