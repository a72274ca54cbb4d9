/*
 * Turns the order query dialog's values into a bound SQL condition and a readable summary, and
 * lists matching order headers. condition() adds one placeholder clause per filter that is set,
 * with its value. readOrders() puts that condition after the joins and reads the rows in id order.
 * text() mirrors the same filters in words but is never executed.
 */
#include "ledgers/order_query.h"

#include "core/like_pattern.h"
#include "db/connection.h"
#include "ledgers/read_snapshot.h"

#include <QSqlQuery>

namespace ledgers {

namespace {

void addDate(SqlCondition &c, const char *condition, const QDate &date)
{
    // A null date adds no clause, so an unset delivery start leaves the range open on that side.
    if (date.isValid())
        c.add(QLatin1String(condition), {date});
}

QString dateText(const QDate &d)
{
    // An invalid date gives empty text, so a delivery range with only one end shows a blank for
    // the other.
    return d.toString(QStringLiteral("yyyy-MM-dd"));
}

} // namespace

SqlCondition OrderCriteria::condition() const
{
    SqlCondition c;
    // The order type and both order dates are always bound, whatever else is set.
    c.add(QStringLiteral("a.djlx = ?"), {orderType});
    // Dates compare as whole days: the end day is included whatever time is stored.
    c.add(QStringLiteral("a.rq >= ?"), {from});
    // The end is made exclusive on the next day: end day D becomes rq < D+1, so any time on D
    // itself matches.
    c.add(QStringLiteral("a.rq < ?"), {to.addDays(1)});
    addDate(c, "a.jhrq >= ?", deliveryFrom);
    if (deliveryTo.isValid())
        c.add(QStringLiteral("a.jhrq < ?"), {deliveryTo.addDays(1)});
    // Whitespace-only input counts as empty, and the trimmed code is what gets bound.
    if (!partner.trimmed().isEmpty())
        c.add(QStringLiteral("a.dwbm = ?"), {partner.trimmed()});
    if (!handler.trimmed().isEmpty())
        c.add(QStringLiteral("a.jsr = ?"), {handler.trimmed()});
    if (!number.isEmpty()) {
        // escapeLike plus the escape clause make a user's % and _ match literally; the surrounding
        // % turn the search into a contains match.
        c.add(QStringLiteral("a.djbh LIKE ?") + core::LikeEscape,
              {QLatin1Char('%') + core::escapeLike(number) + QLatin1Char('%')});
    }
    if (!summary.isEmpty()) {
        c.add(QStringLiteral("a.zy LIKE ?") + core::LikeEscape,
              {QLatin1Char('%') + core::escapeLike(summary) + QLatin1Char('%')});
    }
    // Open uses coalesce so a null flag counts as not completed; Done requires exactly 1; All adds
    // no clause.
    if (completion == OrderCompletion::Open)
        c.add(QStringLiteral("coalesce(a.wcbz, 0) = 0"));
    else if (completion == OrderCompletion::Done)
        c.add(QStringLiteral("a.wcbz = 1"));
    return c;
}

QString OrderCriteria::text() const
{
    QStringList parts;
    // Any type other than 1 is labelled as a sales order.
    parts << (orderType == 1 ? QStringLiteral("采购订单") : QStringLiteral("销售订单"));
    parts << QStringLiteral("单据日期：") + dateText(from) + QStringLiteral("至") + dateText(to);
    if (deliveryFrom.isValid() || deliveryTo.isValid())
        parts << QStringLiteral("到货日期：") + dateText(deliveryFrom) + QStringLiteral("至")
                     + dateText(deliveryTo);
    if (!partner.isEmpty())
        parts << QStringLiteral("往来单位：") + partner;
    if (!handler.isEmpty())
        parts << QStringLiteral("经手人：") + handler;
    if (!number.isEmpty())
        parts << QStringLiteral("单据编号：") + number;
    if (!summary.isEmpty())
        parts << QStringLiteral("摘要：") + summary;
    if (completion == OrderCompletion::Open)
        parts << QStringLiteral("未完成");
    else if (completion == OrderCompletion::Done)
        parts << QStringLiteral("已完成");
    return parts.join(QLatin1Char(' '));
}

std::vector<OrderRow> readOrders(db::Connection &conn, const OrderCriteria &criteria)
{
    const ReadSnapshot snapshot(conn);
    const SqlCondition where = criteria.condition();
    // Left joins keep orders whose partner or employee code has no match; their names then read as
    // empty strings.
    db::Rows q = conn.exec(
        QStringLiteral("SELECT a.id, a.djlx, a.rq, a.djbh, a.dwbm, w.dwmc, a.jsr, y.ygmc, a.jhrq, "
                       "a.je, a.wcbz, a.yzxbz, a.zy, a.zdr FROM prindxdd a "
                       "LEFT JOIN wldwbm w ON w.dwbm = a.dwbm "
                       "LEFT JOIN ygbm y ON y.ygbm = a.jsr%1 ORDER BY a.id")
            .arg(where.where()),
        where.values());
    std::vector<OrderRow> rows;
    while (q.next()) {
        OrderRow r;
        r.id = q.value(0).toLongLong();
        r.djlx = q.value(1).toInt();
        r.rq = q.value(2).toDate();
        r.djbh = q.value(3).toString();
        r.dwbm = q.value(4).toString();
        r.dwmc = q.value(5).toString();
        r.jsr = q.value(6).toString();
        r.ygmc = q.value(7).toString();
        r.jhrq = q.value(8).toDate();
        r.je = q.value(9).toDouble();
        // Any non-zero flag is true; a null one reads as 0 and so false.
        r.wcbz = q.value(10).toInt() != 0;
        r.yzxbz = q.value(11).toInt() != 0;
        r.zy = q.value(12).toString();
        r.zdr = q.value(13).toString();
        rows.push_back(std::move(r));
    }
    return rows;
}

} // namespace ledgers
