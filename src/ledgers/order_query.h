#pragma once

#include "ledgers/sql_condition.h"

#include <QDate>
#include <QString>

#include <vector>

namespace db {
class Connection;
}

namespace ledgers {

// Which orders of the criteria are listed by their completed flag (wcbz).
enum class OrderCompletion { All = 0, Open = 1, Done = 2 };

// What the order query dialog hands the order browser: values, never SQL. The browser
// binds each of them; the number and summary parts match themselves (quotes, % and _
// included).
struct OrderCriteria
{
    int orderType = 1;         // 1 purchase orders, 2 sales orders
    QDate from;                // order date range, both days included
    QDate to;
    QDate deliveryFrom;        // delivery date range; null: no condition
    QDate deliveryTo;
    QString partner;           // partner code; empty: all
    QString handler;           // employee code; empty: all
    QString number;            // part of the order number; empty: all
    QString summary;           // part of the summary; empty: all
    OrderCompletion completion = OrderCompletion::All;

    SqlCondition condition() const;
    // A readable account of the criteria (what an opener may show; never run).
    QString text() const;
};

struct OrderRow
{
    qint64 id = 0;
    int djlx = 0;
    QDate rq;
    QString djbh;
    QString dwbm;
    QString dwmc;
    QString jsr;
    QString ygmc;
    QDate jhrq;
    double je = 0;
    bool wcbz = false;
    bool yzxbz = false;
    QString zy;
    QString zdr;
};

// The order headers of the criteria with their partner's and handler's names, in id order.
std::vector<OrderRow> readOrders(db::Connection &conn, const OrderCriteria &criteria);

} // namespace ledgers
