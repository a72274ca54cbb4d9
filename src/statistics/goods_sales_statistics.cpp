#include "statistics/goods_sales_statistics.h"

#include "core/numeric.h"
#include "db/connection.h"
#include "db/dialect_sql.h"
#include "ledgers/grouped_read.h"
#include "statistics/trade_measures.h"

#include <QSqlQuery>

namespace statistics {

using ledgers::StatisticsTable;

const QStringList &goodsSalesTextFields()
{
    static const QStringList fields{QStringLiteral("spbm"), QStringLiteral("spmc"),
                                    QStringLiteral("spgg"), QStringLiteral("spxh"),
                                    QStringLiteral("spcd"), QStringLiteral("sptm"),
                                    QStringLiteral("fl")};
    return fields;
}

void loadGoodsSalesRows(db::Connection &conn, StatisticsTable &table)
{
    table.loadRows(conn, QStringLiteral("SELECT spbm, spmc, spgg, spxh, spcd, sptm, fl "
                                        "FROM spbm WHERE zz = 0 ORDER BY spbm"));
}

SalesDiscountStatistics SalesDiscountStatistics::read(db::Connection &conn,
                                                      const ledgers::Period &period,
                                                      const ledgers::DocumentFilter &filter)
{
    SalesDiscountStatistics s;
    StatisticsTable &t = s.table;
    s.quantity = t.addMeasure(QStringLiteral("sl"), 6);
    s.amount = t.addMeasure(QStringLiteral("je"), 2);
    s.discount = t.addMeasure(QStringLiteral("zke"), 2);
    s.discounted = t.addMeasure(QStringLiteral("zkje"), 2);
    s.tax = t.addMeasure(QStringLiteral("se"), 2);
    s.inclusive = t.addMeasure(QStringLiteral("hsje"), 2);
    s.cost = t.addMeasure(QStringLiteral("cbje"), 2);
    s.profit = t.addMeasure(QStringLiteral("lr"), 2);
    loadGoodsSalesRows(conn, t);
    if (!period.isValid())
        return s;

    TradeScope scope;
    scope.kind = TradeKind::Sales;
    scope.key = keyExpression(Dimension::Goods);
    scope.period = period;
    scope.filter = filter;
    // The trade measures come in the order Quantity … Profit, the columns' order.
    t.addTotals(readTradeMeasures(conn, scope),
                {s.quantity, s.amount, s.discount, s.discounted, s.tax, s.inclusive, s.cost,
                 s.profit});
    t.finish();
    return s;
}

QStringList MonthlySalesStatistics::measureFields()
{
    QStringList fields;
    for (int m = 1; m <= 13; ++m)
        fields << QStringLiteral("sl%1").arg(m) << QStringLiteral("zkje%1").arg(m);
    return fields;
}

MonthlySalesStatistics MonthlySalesStatistics::read(db::Connection &conn, int year,
                                                    const ledgers::DocumentFilter &filter)
{
    MonthlySalesStatistics s;
    s.year = year;
    StatisticsTable &t = s.table;
    for (const QString &field : measureFields())
        t.addMeasure(field, field.startsWith(QLatin1String("sl")) ? 6 : 2);
    loadGoodsSalesRows(conn, t);
    const QDate first(year, 1, 1);
    if (!first.isValid())
        return s;

    const ledgers::Period period(first, QDate(year, 12, 31));
    ledgers::SqlCondition where;
    where.add(period.within(QStringLiteral("b.rq")), period.withinValues());
    where.add(filter.render());
    const QString key = db::groupKey(conn.dialect(), QStringLiteral("a.spbm"));
    const QString month = db::monthOf(conn.dialect(), QStringLiteral("b.rq"));
    // Goods and month are grouped in the database: a year gives at most twelve rows per
    // goods item and table, added into the goods rows through the table's hash.
    for (const TradeLineTable &table : tradeLineTables(TradeKind::Sales)) {
        const QString amount = table.consignment ? QStringLiteral("a.je")
                                                 : QStringLiteral("a.zkje");
        QSqlQuery q = conn.exec(QStringLiteral("SELECT %1, %2, sum(a.sl), sum(%3) FROM %4%5 "
                                               "GROUP BY %1, %2")
                                    .arg(key, month, amount, ledgers::linesOf(table.table),
                                         where.where()),
                                where.values());
        const double sign = table.sign;
        while (q.next()) {
            const int row = t.find(q.value(0).toString());
            const int m = q.value(1).toInt();
            if (row < 0 || m < 1 || m > 12)
                continue;
            const double sl = sign * q.value(2).toDouble();
            const double je = sign * q.value(3).toDouble();
            t.addToRow(row, quantityMeasure(m), sl);
            t.addToRow(row, amountMeasure(m), je);
        }
    }
    t.finish();
    // The year is the sum of the months as shown, so that it always agrees with them.
    for (int r = 0; r < t.rowCount(); ++r) {
        double sl = 0;
        double je = 0;
        for (int m = 1; m <= 12; ++m) {
            sl += t.value(r, quantityMeasure(m));
            je += t.value(r, amountMeasure(m));
        }
        t.setValue(r, quantityMeasure(13), core::roundTo(sl, 6));
        t.setValue(r, amountMeasure(13), core::roundTo(je, 2));
    }
    return s;
}

} // namespace statistics
