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

// The change of the document (`net`, its ids bound) in `month`, every later month held and
// all months.
void addChange(Connection &conn, const QString &net, const QVariantList &ids, int month)
{
    const Dialect &d = conn.dialect();
    QVariantList values = ids;
    values << month;
    conn.defer(QStringLiteral("WITH n AS (%1) UPDATE kcymjc SET sl = %2, je = %3 FROM n "
                              "WHERE kcymjc.spbm = n.spbm AND kcymjc.ckbm = n.ckbm "
                              "AND kcymjc.ny >= ?")
                   .arg(net, d.round(QStringLiteral("kcymjc.sl + n.sl"), QuantityDecimals),
                        d.round(QStringLiteral("kcymjc.je + n.je"), AmountDecimals)),
               values);
}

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

    // The rows missing before the change, in one statement:
    //  - a month before the first one held: every goods and warehouse gets its rows from this
    //    month on, at 0 (nothing moved before the first month held);
    //  - a goods and warehouse of the document without a row of its month: the months after
    //    its last one up to this month, each at what all its lines left; a new one starts at
    //    0 from the first month held (or this month, if earlier) and gets its row of all
    //    months. One with a row of this month has all it needs: the usual save costs a probe.
    if (conn.backend() == Backend::Sqlite) {
        // An embedded read costs no round trip, while the insert below reads the table it
        // writes through a temporary copy: it runs only when a row is missing.
        QVariantList check = ids;
        check << month << month;
        const QVariant missing = conn.scalar(
            QStringLiteral("WITH n AS (%1) SELECT 1 FROM n WHERE NOT EXISTS (SELECT 1 FROM "
                           "kcymjc h WHERE h.spbm = n.spbm AND h.ckbm = n.ckbm AND h.ny = ?) "
                           "OR ? < (SELECT min(y.ny) FROM kcymjc y) LIMIT 1")
                .arg(net),
            check);
        if (missing.isNull())
            return addChange(conn, net, ids, month);
    }
    QVariantList values = ids;
    for (int i = 0; i < 7; ++i)
        values << month;
    conn.defer(
        QStringLiteral(
            "WITH RECURSIVE n AS (%1), "
            "f(ny) AS (SELECT min(ny) FROM kcymjc), "
            "e(ny) AS (SELECT CAST(? AS INTEGER) FROM f WHERE ? < f.ny "
            "UNION ALL SELECT %2 FROM e, f WHERE %2 < f.ny), "
            "s(spbm, ckbm, ny, sl, je) AS ("
            "SELECT n.spbm, n.ckbm, coalesce((SELECT %3 FROM kcymjc x WHERE x.spbm = n.spbm "
            "AND x.ckbm = n.ckbm AND x.ny < %4), CASE WHEN f.ny < ? THEN f.ny ELSE ? END), "
            "coalesce(t.sl, 0), coalesce(t.je, 0) FROM n CROSS JOIN f "
            "LEFT JOIN kcymjc t ON t.spbm = n.spbm AND t.ckbm = n.ckbm AND t.ny = %4 "
            "WHERE NOT EXISTS (SELECT 1 FROM kcymjc h WHERE h.spbm = n.spbm "
            "AND h.ckbm = n.ckbm AND h.ny = ?) "
            "UNION ALL SELECT spbm, ckbm, %5, sl, je FROM s WHERE %5 <= ?) "
            "INSERT INTO kcymjc (spbm, ckbm, ny, sl, je) "
            "SELECT a.spbm, a.ckbm, e.ny, 0, 0 FROM kcymjc a, e WHERE a.ny = %4 "
            "UNION ALL SELECT spbm, ckbm, ny, sl, je FROM s WHERE ny <= ? "
            "UNION ALL SELECT spbm, ckbm, %4, 0, 0 FROM n WHERE 1 = 1 "
            "ON CONFLICT (spbm, ckbm, ny) DO NOTHING")
            .arg(net, nextMonthSql(QStringLiteral("e.ny")),
                 nextMonthSql(QStringLiteral("max(x.ny)")), AfterAll,
                 nextMonthSql(QStringLiteral("ny"))),
        values);

    addChange(conn, net, ids, month);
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
