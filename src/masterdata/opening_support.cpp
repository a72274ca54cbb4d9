/*
 * Small helpers that the opening-balance stores share over db::Connection. The one-row read and
 * the lock-taking update run inside whatever transaction the caller holds. Price rounding chains
 * two core rounding steps, and the goods column list and its reader depend on one shared column
 * order.
 */
#include "masterdata/opening_support.h"

#include "core/formats.h"
#include "core/numeric.h"
#include "db/connection.h"

#include <QSqlQuery>
#include <QSqlRecord>

namespace masterdata::opening {

QVariantList firstRow(db::Connection &conn, const QString &sql, const QVariantList &params)
{
    db::Rows q = conn.exec(sql, params);
    QVariantList row;
    if (q.next()) {
        const int n = q.record().count();
        for (int i = 0; i < n; ++i)
            row << q.value(i);
    }
    q.finish();
    return row;
}

// The table, column and where text are put into the SQL as they are, and only the values in
// `params` are bound, so callers pass column and table names from code.
int lockRows(db::Connection &conn, const QString &table, const QString &touchedColumn,
             const QString &where, const QVariantList &params)
{
    // An update that changes nothing still takes the row lock of a server database; an
    // embedded database holds the write lock for the whole transaction anyway.
    return conn.execute(QStringLiteral("UPDATE %1 SET %2 = %2 WHERE %3")
                            .arg(table, touchedColumn, where),
                        params);
}

// The price format rounds first, then roundQuantity caps the result at six decimals, so a format
// with more places still gives at most six.
double roundPrice(double value, const QString &priceFormat)
{
    return core::roundQuantity(core::roundToPattern(value, priceFormat));
}

// This order matches the indexes 0 to 7 that readGoodsInfo reads, so these columns must come first
// in a caller's SELECT list.
const QString GoodsInfoColumns = QStringLiteral("spbm, spmc, spgg, spxh, spcd, sptm, jbdw, fl");

void readGoodsInfo(const db::Rows &q, GoodsInfoRow &row)
{
    row.spbm = q.value(0).toString();
    row.spmc = q.value(1).toString();
    row.spgg = q.value(2).toString();
    row.spxh = q.value(3).toString();
    row.spcd = q.value(4).toString();
    row.sptm = q.value(5).toString();
    row.jbdw = q.value(6).toString();
    row.fl = q.value(7).toString();
}

} // namespace masterdata::opening
