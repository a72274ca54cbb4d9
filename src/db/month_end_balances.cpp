#include "db/month_end_balances.h"

#include "db/connection.h"
#include "db/dialect.h"
#include "db/movement_summary.h"
#include "db/remembered_sql.h"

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

// The rows the goods and warehouses lack for the change of a document in `month`, as the
// tail of a statement that starts "WITH RECURSIVE n AS (the document's change), m AS (the
// pairs of n without a row of the month), " (its values in `values`):
//  - a month before the first one held: every goods and warehouse gets its rows from this
//    month up to the first month held, at 0 (nothing moved before the first month held);
//  - a goods and warehouse of m (and not one of those): the months after its last one up to
//    this month, each at what all its lines left; a new one starts at 0 from the first month
//    held (or this month, if earlier) and gets its row of all months.
// With `withChange` the rows added hold the document's change from its month on as well,
// for a statement whose change of the rows held leaves the added ones alone.
QString missingRowsSql(const Dialect &d, int month, bool withChange, QVariantList *values)
{
    const auto bound = [&]() {
        *values << month;
        return QStringLiteral("?");
    };
    QString sql = QStringLiteral("f(ny) AS (SELECT min(ny) FROM kcymjc), ");
    sql += QStringLiteral("e(ny) AS (SELECT CAST(%1 AS INTEGER) FROM f WHERE %2 < f.ny "
                          "UNION ALL SELECT %3 FROM e, f WHERE %3 < f.ny), ")
               .arg(bound(), bound(), nextMonthSql(QStringLiteral("e.ny")));
    sql += QStringLiteral("s(spbm, ckbm, ny, sl, je) AS ("
                          "SELECT m.spbm, m.ckbm, coalesce((SELECT %1 FROM kcymjc x "
                          "WHERE x.spbm = m.spbm AND x.ckbm = m.ckbm AND x.ny < %2), "
                          "CASE WHEN f.ny < %3 THEN f.ny ELSE %4 END), "
                          "coalesce(t.sl, 0), coalesce(t.je, 0) FROM m CROSS JOIN f "
                          "LEFT JOIN kcymjc t ON t.spbm = m.spbm AND t.ckbm = m.ckbm "
                          "AND t.ny = %2 ")
               .arg(nextMonthSql(QStringLiteral("max(x.ny)")), AfterAll, bound(), bound());
    // A pair held already, before the first month held, gets its rows from e.
    sql += QStringLiteral("WHERE t.spbm IS NULL OR f.ny IS NULL OR f.ny <= %1 "
                          "UNION ALL SELECT spbm, ckbm, %2, sl, je FROM s WHERE %2 <= %3) ")
               .arg(bound(), nextMonthSql(QStringLiteral("ny")), bound());
    sql += QStringLiteral("INSERT INTO kcymjc (spbm, ckbm, ny, sl, je) ");
    if (withChange) {
        sql += QStringLiteral("SELECT a.spbm, a.ckbm, e.ny, coalesce(n.sl, 0), "
                              "coalesce(n.je, 0) FROM kcymjc a CROSS JOIN e LEFT JOIN n "
                              "ON n.spbm = a.spbm AND n.ckbm = a.ckbm WHERE a.ny = %1 ")
                   .arg(AfterAll);
        sql += QStringLiteral("UNION ALL SELECT s.spbm, s.ckbm, s.ny, "
                              "CASE WHEN s.ny = %1 THEN %2 ELSE s.sl END, "
                              "CASE WHEN s.ny = %3 THEN %4 ELSE s.je END FROM s JOIN m "
                              "ON m.spbm = s.spbm AND m.ckbm = s.ckbm WHERE 1 = 1 ")
                   .arg(bound(), d.round(QStringLiteral("s.sl + m.sl"), QuantityDecimals),
                        bound(), d.round(QStringLiteral("s.je + m.je"), AmountDecimals));
    } else {
        sql += QStringLiteral("SELECT a.spbm, a.ckbm, e.ny, 0, 0 FROM kcymjc a CROSS JOIN e "
                              "WHERE a.ny = %1 UNION ALL SELECT spbm, ckbm, ny, sl, je FROM s "
                              "WHERE 1 = 1 ")
                   .arg(AfterAll);
    }
    sql += QStringLiteral("UNION ALL SELECT m.spbm, m.ckbm, %1, %2, %3 FROM m WHERE NOT EXISTS "
                          "(SELECT 1 FROM kcymjc t WHERE t.spbm = m.spbm AND t.ckbm = m.ckbm "
                          "AND t.ny = %1)")
               .arg(AfterAll, withChange ? QStringLiteral("m.sl") : QStringLiteral("0"),
                    withChange ? QStringLiteral("m.je") : QStringLiteral("0"));
    return sql;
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
    const int month = summaryMonth(rq);
    // The document's change of the stock per goods and warehouse, its kinds together (each
    // binds the document's id once), and how many kinds there are.
    const auto documentNet = [&](int *kindCount) {
        QStringList kinds;
        for (const SummaryKind &k : summaryKinds()) {
            if (k.lineTable.compare(lineTable, Qt::CaseInsensitive) == 0)
                kinds << documentNetSql(d, k, sign);
        }
        *kindCount = int(kinds.size());
        if (kinds.size() <= 1)
            return kinds.value(0);
        return QStringLiteral("SELECT spbm, ckbm, %1 AS sl, %2 AS je FROM (%3) u GROUP BY spbm, ckbm")
            .arg(d.round(QStringLiteral("sum(sl)"), QuantityDecimals),
                 d.round(QStringLiteral("sum(je)"), AmountDecimals),
                 kinds.join(QStringLiteral(" UNION ALL ")));
    };

    if (conn.backend() == Backend::Sqlite) {
        int kindCount = 0;
        const QString net = documentNet(&kindCount);
        if (kindCount == 0)
            return;
        const QVariantList ids(kindCount, QVariant(id));
        // An embedded read costs no round trip, while the insert of the missing rows reads
        // the table it writes through a temporary copy: it runs only when a row is missing,
        // before the change of every row from the month on.
        QVariantList check = ids;
        check << month << month;
        const QVariant missing = conn.scalar(
            QStringLiteral("WITH n AS (%1) SELECT 1 FROM n WHERE NOT EXISTS (SELECT 1 FROM "
                           "kcymjc h WHERE h.spbm = n.spbm AND h.ckbm = n.ckbm AND h.ny = ?) "
                           "OR ? < (SELECT min(y.ny) FROM kcymjc y) LIMIT 1")
                .arg(net),
            check);
        if (!missing.isNull()) {
            QVariantList values = ids;
            values << month;
            const QString lacking = QStringLiteral(
                "WITH RECURSIVE n AS (%1), m AS (SELECT n.spbm, n.ckbm, n.sl, n.je FROM n "
                "WHERE NOT EXISTS (SELECT 1 FROM kcymjc h WHERE h.spbm = n.spbm "
                "AND h.ckbm = n.ckbm AND h.ny = ?)), ")
                                        .arg(net);
            const QString tail = missingRowsSql(d, month, false, &values);
            conn.defer(lacking + tail, values);
        }
        return addChange(conn, net, ids, month);
    }
    // A server: one statement. The rows held from the month on take the change; the pairs
    // whose month it did not reach lack rows, which are added with the change in them. The
    // insert sees the table as the statement found it, so no row takes the change twice.
    // Its text is the same for every document of the type: made once. It binds the id once
    // for each kind and then only the month (missingRowsSql binds nothing else), so what it
    // binds is told by how many of each.
    struct Statement
    {
        QString sql;
        int ids = 0;
        int months = 0;
    };
    static RememberedSql<Statement> made;
    const Statement statement =
        made.get(d.backend(), lineTable.toLower() + QString::number(sign), [&] {
            Statement s;
            const QString net = documentNet(&s.ids);
            if (s.ids == 0)
                return s;
            QVariantList months{month, month};
            const QString head =
                QStringLiteral("WITH RECURSIVE n AS (%1), "
                               "u AS (UPDATE kcymjc SET sl = %2, je = %3 FROM n "
                               "WHERE kcymjc.spbm = n.spbm AND kcymjc.ckbm = n.ckbm "
                               "AND kcymjc.ny >= ? RETURNING kcymjc.spbm, kcymjc.ckbm, kcymjc.ny), "
                               "m AS (SELECT n.spbm, n.ckbm, n.sl, n.je FROM n WHERE NOT EXISTS "
                               "(SELECT 1 FROM u WHERE u.spbm = n.spbm AND u.ckbm = n.ckbm "
                               "AND u.ny = ?)), ")
                    .arg(net, d.round(QStringLiteral("kcymjc.sl + n.sl"), QuantityDecimals),
                         d.round(QStringLiteral("kcymjc.je + n.je"), AmountDecimals));
            s.sql = head + missingRowsSql(d, month, true, &months);
            s.months = int(months.size());
            return s;
        });
    if (statement.ids == 0)
        return;
    QVariantList values(statement.ids, QVariant(id));
    for (int i = 0; i < statement.months; ++i)
        values << month;
    conn.defer(statement.sql, values);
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
