#include "db/month_end_balances.h"

#include "db/connection.h"
#include "db/dialect.h"
#include "db/movement_summary.h"

#include <QStringList>
#include <QVariantList>

namespace db {

namespace {

constexpr int QuantityDecimals = 6;
constexpr int AmountDecimals = 2;

const QString AfterAll = QString::number(AfterAllMonths);

} // namespace

QString nextMonthSql(const QString &ny)
{
    return QStringLiteral("(CASE WHEN %1 % 100 = 12 THEN %1 + 89 ELSE %1 + 1 END)").arg(ny);
}

void addDocumentToMonthEndBalances(Connection &conn, const QString &lineTable, qint64 id,
                                   const QDate &rq, int sign)
{
    const Dialect &d = conn.dialect();
    QStringList kinds;
    QVariantList ids;
    for (const SummaryKind &k : summaryKinds()) {
        if (k.lineTable.compare(lineTable, Qt::CaseInsensitive) != 0)
            continue;
        kinds << documentNetSql(d, k, sign);
        ids << id;
    }
    if (kinds.isEmpty())
        return;
    const int month = summaryMonth(rq);
    // The document's change of the stock per goods and warehouse, its kinds together.
    const QString net = kinds.size() == 1
        ? kinds.front()
        : QStringLiteral("SELECT spbm, ckbm, %1 AS sl, %2 AS je FROM (%3) u GROUP BY spbm, ckbm")
              .arg(d.round(QStringLiteral("sum(sl)"), QuantityDecimals),
                   d.round(QStringLiteral("sum(je)"), AmountDecimals),
                   kinds.join(QStringLiteral(" UNION ALL ")));

    // A month before the first one held: every goods and warehouse gets its rows from this
    // month on, at 0 (nothing moved before the first month held).
    conn.defer(QStringLiteral("WITH RECURSIVE f(ny) AS (SELECT min(ny) FROM kcymjc), "
                              "m(ny) AS (SELECT CAST(? AS INTEGER) FROM f WHERE ? < f.ny "
                              "UNION ALL SELECT %1 FROM m, f WHERE %1 < f.ny) "
                              "INSERT INTO kcymjc (spbm, ckbm, ny, sl, je) "
                              "SELECT s.spbm, s.ckbm, m.ny, 0, 0 FROM kcymjc s, m "
                              "WHERE s.ny = %2 ON CONFLICT (spbm, ckbm, ny) DO NOTHING")
                   .arg(nextMonthSql(QStringLiteral("m.ny")), AfterAll),
               {month, month});

    // The rows the document's goods and warehouses lack up to its month: after their last
    // month each holds what all their lines left; a goods and warehouse new to the balances
    // starts at 0 from the first month held, and gets its row of all months.
    QVariantList values = ids;
    values << month << month << month;
    conn.defer(
        QStringLiteral(
            "WITH RECURSIVE n AS (%1), "
            "s(spbm, ckbm, ny, sl, je) AS ("
            "SELECT n.spbm, n.ckbm, coalesce((SELECT %2 FROM kcymjc x WHERE x.spbm = n.spbm "
            "AND x.ckbm = n.ckbm AND x.ny < %3), (SELECT min(y.ny) FROM kcymjc y), "
            "CAST(? AS INTEGER)), coalesce(t.sl, 0), coalesce(t.je, 0) "
            "FROM n LEFT JOIN kcymjc t ON t.spbm = n.spbm AND t.ckbm = n.ckbm AND t.ny = %3 "
            "UNION ALL SELECT spbm, ckbm, %4, sl, je FROM s WHERE %4 <= ?) "
            "INSERT INTO kcymjc (spbm, ckbm, ny, sl, je) "
            "SELECT spbm, ckbm, ny, sl, je FROM s WHERE ny <= ? "
            "UNION ALL SELECT spbm, ckbm, %3, 0, 0 FROM n WHERE 1 = 1 "
            "ON CONFLICT (spbm, ckbm, ny) DO NOTHING")
            .arg(net, nextMonthSql(QStringLiteral("max(x.ny)")), AfterAll,
                 nextMonthSql(QStringLiteral("ny"))),
        values);

    // The change itself: in the document's month, every later month held and all months.
    values = ids;
    values << month;
    conn.defer(QStringLiteral("WITH n AS (%1) UPDATE kcymjc SET sl = %2, je = %3 FROM n "
                              "WHERE kcymjc.spbm = n.spbm AND kcymjc.ckbm = n.ckbm "
                              "AND kcymjc.ny >= ?")
                   .arg(net, d.round(QStringLiteral("kcymjc.sl + n.sl"), QuantityDecimals),
                        d.round(QStringLiteral("kcymjc.je + n.je"), AmountDecimals)),
               values);
}

void rebuildMonthEndBalances(Connection &conn)
{
    const Dialect &d = conn.dialect();
    conn.execute(QStringLiteral("DELETE FROM kcymjc"));
    const QString sign = summarySignSql(QStringLiteral("lx"));
    const QString running = QStringLiteral("OVER (PARTITION BY spbm, ckbm ORDER BY ny)");
    // Per goods, warehouse and month the summary's change of the stock; every month from the
    // first month of all up to each one's last month, added up in month order.
    conn.execute(
        QStringLiteral(
            "WITH RECURSIVE n AS (SELECT spbm, ckbm, ny, sum(%1 * sl) AS sl, sum(%1 * je) AS je "
            "FROM kcydhz GROUP BY spbm, ckbm, ny), "
            "p AS (SELECT spbm, ckbm, max(ny) AS last FROM n GROUP BY spbm, ckbm), "
            "b(lo, hi) AS (SELECT min(ny), max(ny) FROM n), "
            "m(ny) AS (SELECT lo FROM b WHERE lo IS NOT NULL "
            "UNION ALL SELECT %2 FROM m, b WHERE m.ny < b.hi), "
            "g AS (SELECT p.spbm, p.ckbm, m.ny, coalesce(n.sl, 0) AS sl, "
            "coalesce(n.je, 0) AS je FROM p JOIN m ON m.ny <= p.last "
            "LEFT JOIN n ON n.spbm = p.spbm AND n.ckbm = p.ckbm AND n.ny = m.ny) "
            "INSERT INTO kcymjc (spbm, ckbm, ny, sl, je) "
            "SELECT spbm, ckbm, ny, %3, %4 FROM g "
            "UNION ALL SELECT spbm, ckbm, %5, %6, %7 FROM n GROUP BY spbm, ckbm")
            .arg(sign, nextMonthSql(QStringLiteral("m.ny")),
                 d.round(QStringLiteral("sum(sl) ") + running, QuantityDecimals),
                 d.round(QStringLiteral("sum(je) ") + running, AmountDecimals), AfterAll,
                 d.round(QStringLiteral("sum(sl)"), QuantityDecimals),
                 d.round(QStringLiteral("sum(je)"), AmountDecimals)));
}

} // namespace db
